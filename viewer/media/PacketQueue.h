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
  int get(MyPacket& out, std::chrono::milliseconds wait = std::chrono::milliseconds(100));
  // Drops every queued unit; a waiting `get` is not woken.
  void flush();
  std::int64_t bytes() const;
  std::size_t count() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable notEmpty_;
  std::deque<MyPacket> packets_;
  std::int64_t bytes_ = 0;
};

}  // namespace VidarinCore
