// FIFO of media units between the reading thread and one decoding thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "viewer/media/MyPacket.h"

namespace VidarinCore {

class PacketQueue {
 public:
  // The reading thread stops reading while either queue holds more than this (20 MiB).
  static constexpr std::int64_t kBackPressureBytes = 20971520;

  // Copies the record's payload; the end marker (size -1) carries no times. Returns 0, or -1 when
  // the payload cannot be allocated (nothing is queued then).
  int put(const UnitRecord& record, std::int32_t sequence);
  // Waits up to `wait` for a unit and moves the head into `out`; -1 when none came.
  int get(MyPacket& out, std::chrono::milliseconds wait);
  // Waits for a unit without limit; -1 once the queue is closed.
  int get(MyPacket& out);
  // Drops every queued unit; a waiting `get` is not woken.
  void flush();
  std::int64_t bytes() const;
  std::size_t count() const;

  // The reading thread's back-pressure: waits while more than `limit` bytes are queued, until the
  // decoder has taken enough, the queue is flushed or closed, or `nudge` is called (a command came).
  void waitWhileAbove(std::int64_t limit);
  void nudge();
  // Wakes every wait for good and refuses later puts: the pipeline is shutting down.
  void close();

 private:
  mutable std::mutex lock_;
  std::condition_variable notEmpty_;
  std::condition_variable drained_;
  std::uint64_t nudges_ = 0;
  bool closed_ = false;
  std::deque<MyPacket> packets_;
  std::int64_t bytes_ = 0;
};

}  // namespace VidarinCore
