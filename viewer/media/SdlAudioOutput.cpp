// Sound output on an SDL audio device.
#include "viewer/media/SdlAudioOutput.h"

#include "viewer/media/SdlSubsystems.h"

namespace VidarinCore {

namespace {
// One device period is one of our buffers: 1024 frames of 16-bit stereo.
constexpr Uint16 kDeviceFrames = AudioBufferRing::kBufferBytes / AudioBufferRing::kBytesPerFrame;
}  // namespace

SdlAudioOutput::~SdlAudioOutput() {
  // The ring is closed before the device; SDL_CloseAudioDevice stops the callback before it
  // returns.
  ring_.close();
  if (device_) SDL_CloseAudioDevice(device_);
}

bool SdlAudioOutput::open(int sampleRate) {
  // Fails while a device is already open or for a rate that is not positive.
  if (device_ || sampleRate <= 0) return false;
  if (!sdlStart(SDL_INIT_AUDIO)) return false;
  SDL_AudioSpec want{};
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceFrames;
  want.callback = &SdlAudioOutput::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The ring is reset first, so the callback only ever reads a ring set up for this rate.
  ring_.reset(sampleRate);
  // With no changes allowed, SDL converts to the requested format and rate, so `have` is not read.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    ring_.close();
    return false;
  }
  rate_ = sampleRate;
  // SDL opens devices paused; this applies any pause requested before open().
  SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
  return true;
}

void SdlAudioOutput::setPaused(bool paused) {
  paused_ = paused;
  // paused_ is kept even without a device, for open() to apply later.
  if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void SdlAudioOutput::callback(void* self, Uint8* stream, int len) {
  // Runs on SDL's audio thread and asks the ring to fill exactly `len` bytes.
  static_cast<SdlAudioOutput*>(self)->ring_.consume(stream, len);
}

}  // namespace VidarinCore
