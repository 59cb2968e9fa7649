// The sound output's 20 buffers of 4096 bytes: the decoding thread fills and submits them, the
// device's callback plays them, and each finished buffer's time becomes the audio clock.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "viewer/media/SoundVolume.h"

namespace VidarinCore {

class PlaybackClock;

class AudioBufferRing {
 public:
  static constexpr int kBuffers = 20;
  static constexpr int kBufferBytes = 4096;
  static constexpr int kBytesPerFrame = 4;  // 16-bit stereo
  // Queued sound below this much lets the decoding thread call for a rebuffer.
  static constexpr double kEnoughSeconds = 0.8;

  AudioBufferRing();

  // Starts over for a device running at `rate` frames per second.
  void reset(int rate);
  void setClock(PlaybackClock* clock) { clock_ = clock; }
  // Appends sound. Every buffer it completes is submitted with `time`; blocks while all 20 buffers
  // are submitted, until the device returns one or the ring is closed.
  void write(const std::uint8_t* data, int length, double time);
  // Device side: fills `out` with submitted sound, silence where there is none. A buffer whose
  // last byte has been taken is done: its time becomes the clock. The volume is applied here, on
  // the way out, so a change is heard from the device's next period on instead of after the 20
  // buffers already queued at the old level have played.
  void consume(std::uint8_t* out, int length);
  // Level 0..100 and mute, from any thread; kept across `reset`.
  void setVolume(int level, bool muted) { volume_.set(level, muted); }
  double queuedSeconds() const;
  bool hasEnoughQueued() const { return queuedSeconds() >= kEnoughSeconds; }
  // Waits until every submitted buffer has been played, or `limit` has passed.
  bool drain(std::chrono::milliseconds limit);
  // Wakes writers and drainers for good: the device is gone.
  void close();

  int freeBuffers() const;
  int queuedBytes() const;
  int partialBytes() const { return partial_; }

 private:
  std::array<std::array<std::uint8_t, kBufferBytes>, kBuffers> data_{};
  std::array<double, kBuffers> times_{};
  mutable std::mutex lock_;
  int free_ = kBuffers;
  int queued_ = 0;
  std::atomic<int> partial_{0};
  int current_ = 0;   // buffer being filled
  int playing_ = 0;   // oldest submitted buffer
  int playOffset_ = 0;
  double bytesPerSecond_ = 0;
  PlaybackClock* clock_ = nullptr;
  SoundVolume volume_;
  std::condition_variable space_;  // a buffer came back, or the ring closed
  std::atomic<bool> closed_{false};  // written under the lock, so waits never miss it
};

}  // namespace VidarinCore
