// Sound output on an SDL audio device: the device's callback plays the 20 x 4096-byte buffers.
#pragma once

#include <atomic>

#include <SDL.h>

#include "viewer/media/AudioBufferRing.h"
#include "viewer/media/SoundSink.h"

namespace VidarinCore {

class SdlAudioOutput : public SoundSink {
 public:
  // Playing out what is queued never takes longer than this (20 buffers at the lowest rates).
  static constexpr auto kDrainLimit = std::chrono::seconds(10);

  SdlAudioOutput() = default;
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // Opens the default device at exactly `sampleRate` (SDL converts if the hardware differs).
  bool open(int sampleRate) override;
  bool isOpen() const override { return device_ != 0; }
  void setClock(PlaybackClock* clock) override { ring_.setClock(clock); }
  void write(const std::uint8_t* data, int length, double time) override { ring_.write(data, length, time); }
  bool hasEnoughQueued() const override { return ring_.hasEnoughQueued(); }
  void drain() override { ring_.drain(kDrainLimit); }
  void abort() override { ring_.close(); }
  void setVolume(int level, bool muted) override { ring_.setVolume(level, muted); }
  void setPaused(bool paused) override;
  int rate() const { return rate_; }

 private:
  static void callback(void* self, Uint8* stream, int len);
  AudioBufferRing ring_;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  std::atomic<bool> paused_{false};
};

}  // namespace VidarinCore
