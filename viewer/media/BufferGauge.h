// Prebuffer gate: holds decoding and display back until enough stream time has arrived, counted in
// milliseconds of video timestamps.
#pragma once

#include <atomic>
#include <cstdint>

namespace VidarinCore {

class BufferGauge {
 public:
  static constexpr std::int32_t kDefaultTargetMs = 5000;
  static constexpr std::int32_t kRebufferMs = 3000;
  // A rebuffer soon after the previous one asks for twice as much.
  static constexpr std::int32_t kRepeatedRebufferMs = 6000;
  static constexpr double kRepeatWindowMs = 6000.0;

  void setTarget(std::int32_t ms) { target_ = ms; }
  std::int32_t target() const { return target_; }
  void arm();
  void stop();
  bool isBuffering() const { return remaining_.load(std::memory_order_relaxed) != 0; }
  // Counts the stream time a video unit brings. Only the advance of the highest timestamp seen
  // counts, so reordered timestamps (B-frames) do not count the same stretch twice.
  void consume(double stampMs);
  void rebuffer(double clockSeconds);
  int percentRemaining() const;
  std::int32_t startLength() const { return startRemaining_; }
  std::int32_t remaining() const { return remaining_; }

 private:
  std::atomic<std::int32_t> remaining_{0};
  std::atomic<std::int32_t> target_{0};
  std::atomic<std::int32_t> startRemaining_{0};
  std::atomic<double> lastStamp_{-1.0};
  std::atomic<double> lastRebuffer_{0.0};
};

}  // namespace VidarinCore
