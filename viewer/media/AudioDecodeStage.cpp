// The audio decoding stage: queue, decoder, sound output, and the rebuffer when sound runs dry.
#include "viewer/media/AudioDecodeStage.h"

#include <cstdint>
#include <thread>

#include "viewer/media/StageTimes.h"

namespace VidarinCore {

AudioDecodeStage::AudioDecodeStage(PacketQueue& queue, BufferGauge& gauge, const PlaybackRequest& request,
                                   PlaybackClock& clock, SoundSink& sound)
    : queue_(queue), gauge_(gauge), request_(request), clock_(clock), sound_(sound) {}

bool AudioDecodeStage::open(const AudioStreamInfo& info) {
  timeBase_ = info.timeBase;
  if (!decoder_.open(info)) return false;
  // The device opens at the rate the decoder really delivers, known with the first decoded frame.
  decoder_.setRateChooser([this](int rate) {
    if (!sound_.open(rate)) soundFailed_ = true;
    return rate;
  });
  return true;
}

void AudioDecodeStage::run() {
  int failures = 0;
  while (!stopping_) {
    if (!gauge_.waitUntilOpen()) break;
    if (request_.paused) {
      // Held sound plays nothing: a unit taken now would only wait in the device.
      std::this_thread::sleep_for(kPausedStep);
      continue;
    }
    MyPacket unit;
    if (queue_.get(unit, kGetWait) < 0) {
      if (request_.speedStep == 0 && ++failures > kFailuresBeforeRebuffer && !sound_.hasEnoughQueued()) {
        gauge_.rebuffer(clock_.current());
        failures = 0;
      }
      continue;
    }
    if (unit.isEndMarker()) break;
    failures = 0;
    if (unit.sequence != request_.sequence || soundFailed_) continue;
    const double t = double(static_cast<std::uint64_t>(unit.pts == kNoTime ? 0 : unit.pts)) * timeBase_;
    std::lock_guard<std::mutex> g(lock_);
    const StageTimes::Scope timed(Stage::Sound);
    decoder_.decode(unit.data.data(), unit.size, [&](const std::uint8_t* pcm, int bytes) {
      if (!soundFailed_) sound_.write(pcm, bytes, t);
    });
  }
  if (!soundFailed_ && !stopping_) sound_.drain();
  finished_ = true;
}

}  // namespace VidarinCore
