// Running counts of what the pipeline received and showed, for the statistics on the picture.
// Each has one writer; all are relaxed atomics, so counting costs the per-picture path no lock.
#pragma once

#include <atomic>
#include <cstdint>

namespace VidarinCore {

struct PlaybackCounters {
  // Payload bytes of every unit queued, both streams.
  std::atomic<std::uint64_t> bytesReceived{0};
  std::atomic<std::uint64_t> picturesShown{0};
  // Shown so far behind the clock that the display did not wait after them.
  std::atomic<std::uint64_t> picturesLate{0};
  // Decoded or due but never shown: the ring or the output could not take them, or the decoder
  // refused their data.
  std::atomic<std::uint64_t> picturesDropped{0};
  // Coded size of the last decoded picture (before any scaling on its way to the screen).
  std::atomic<int> width{0};
  std::atomic<int> height{0};
  // Stream time (seconds) of the first and the latest unit queued since the last flush; the first
  // is negative until one came.
  std::atomic<double> firstQueued{-1.0};
  std::atomic<double> lastQueued{0.0};

  void add(std::atomic<std::uint64_t>& counter, std::uint64_t n = 1) {
    counter.fetch_add(n, std::memory_order_relaxed);
  }
  // A unit of stream time `seconds` went into a queue.
  void queued(double seconds) {
    if (firstQueued.load(std::memory_order_relaxed) < 0) firstQueued.store(seconds, std::memory_order_relaxed);
    if (seconds > lastQueued.load(std::memory_order_relaxed)) lastQueued.store(seconds, std::memory_order_relaxed);
  }
  // A new request: what is queued now starts from scratch.
  void flushed() {
    firstQueued.store(-1.0, std::memory_order_relaxed);
    lastQueued.store(0.0, std::memory_order_relaxed);
  }
  // Seconds of stream received and not yet played at clock time `clock`.
  double bufferedSeconds(double clock) const {
    const double first = firstQueued.load(std::memory_order_relaxed);
    if (first < 0) return 0.0;
    const double from = clock > first ? clock : first;
    const double b = lastQueued.load(std::memory_order_relaxed) - from;
    return b > 0 ? b : 0.0;
  }
};

}  // namespace VidarinCore
