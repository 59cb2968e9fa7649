// Prebuffer gate: holds decoding and display back until enough stream time has arrived, counted in
// milliseconds of video timestamps; its buffering periods drive the low-bandwidth notices.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "viewer/media/BandwidthMonitor.h"

namespace VidarinCore {

// The reading thread counts units, the command thread arms and stops, the display and audio
// threads rebuffer: every operation is one step under the gauge's lock, so no step ever works on
// half of another's change, and waiting for the gate is a condition wait on that lock.
class BufferGauge {
 public:
  static constexpr std::int32_t kDefaultTargetMs = 5000;
  static constexpr std::int32_t kRebufferMs = 3000;
  // A rebuffer soon after the previous one asks for twice as much.
  static constexpr std::int32_t kRepeatedRebufferMs = 6000;
  static constexpr double kRepeatWindowMs = 6000.0;

  void setTarget(std::int32_t ms);
  std::int32_t target() const;
  void arm();
  void stop();
  bool isBuffering() const;
  // Counts the stream time a video unit brings. Only the advance of the highest timestamp seen
  // counts, so reordered timestamps (B-frames) do not count the same stretch twice.
  void consume(double stampMs);
  // consume() and the bandwidth check on what it left, as one step (the reading thread's call for
  // every video unit it queues while buffering): the notice to post (1 low, 0 enough), if any.
  std::optional<int> account(double stampMs);
  void rebuffer(double clockSeconds);
  int percentRemaining() const;
  std::int32_t startLength() const;
  std::int32_t remaining() const;

  // Waits up to `limit` while the gate is closed; true once it is open (false: still buffering, or
  // the gauge was closed).
  bool waitUntilOpen(std::chrono::milliseconds limit);
  // Waits without limit; false once the gauge is closed.
  bool waitUntilOpen();
  // Wakes every wait for good: the pipeline is shutting down.
  void close();

 private:
  void consumeLocked(double stampMs);
  int percentLocked() const;
  void changed();

  mutable std::mutex lock_;
  std::condition_variable open_;
  std::int32_t remaining_ = 0;
  std::int32_t target_ = 0;
  std::int32_t startRemaining_ = 0;
  double lastStamp_ = -1.0;
  double lastRebuffer_ = 0.0;
  bool closed_ = false;
  BandwidthMonitor bandwidth_;
};

}  // namespace VidarinCore
