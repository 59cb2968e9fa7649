// FIFO of media units between the reading thread and one decoding thread.
#include "viewer/media/PacketQueue.h"

#include <new>

namespace VidarinCore {

int PacketQueue::put(const UnitRecord& record, std::int32_t sequence) {
  MyPacket p;
  p.size = record.size;
  p.sequence = sequence;
  // The end marker (size -1) and empty units copy no payload and keep kNoTime for both times.
  if (record.size > 0) {
    p.pts = record.pts;
    p.dts = record.dts;
    try {
      p.data.assign(record.data, record.data + record.size);
    } catch (const std::bad_alloc&) {
      // A failed copy returns before the lock is taken, so the queue is left untouched.
      return -1;
    }
  }
  {
    std::lock_guard<std::mutex> g(lock_);
    // After close a unit is dropped, yet 0 is still returned.
    if (closed_) return 0;
    // Only payload bytes are counted, so end markers never add to the back-pressure total.
    if (p.size > 0) bytes_ += p.size;
    packets_.push_back(std::move(p));
  }
  notEmpty_.notify_one();
  return 0;
}

int PacketQueue::get(MyPacket& out, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> g(lock_);
  notEmpty_.wait_for(g, wait, [this] { return !packets_.empty() || closed_; });
  // -1 on timeout, and also once closed even when units remain.
  if (packets_.empty() || closed_) return -1;
  out = std::move(packets_.front());
  packets_.pop_front();
  if (out.size > 0) bytes_ -= out.size;
  g.unlock();
  // Wakes waitWhileAbove after the lock is released, since bytes_ just fell.
  drained_.notify_all();
  return 0;
}

int PacketQueue::get(MyPacket& out) {
  std::unique_lock<std::mutex> g(lock_);
  notEmpty_.wait(g, [this] { return !packets_.empty() || closed_; });
  if (closed_) return -1;
  out = std::move(packets_.front());
  packets_.pop_front();
  if (out.size > 0) bytes_ -= out.size;
  g.unlock();
  drained_.notify_all();
  return 0;
}

void PacketQueue::flush() {
  {
    std::lock_guard<std::mutex> g(lock_);
    packets_.clear();
    bytes_ = 0;
  }
  // Emptying drops bytes_ to 0, which releases any back-pressure wait.
  drained_.notify_all();
}

void PacketQueue::waitWhileAbove(std::int64_t limit) {
  std::unique_lock<std::mutex> g(lock_);
  // The snapshot makes only a nudge arriving after this call end the wait; earlier nudges are
  // ignored.
  const std::uint64_t at = nudges_;
  drained_.wait(g, [&] { return bytes_ <= limit || closed_ || nudges_ != at; });
}

void PacketQueue::nudge() {
  {
    std::lock_guard<std::mutex> g(lock_);
    ++nudges_;
  }
  drained_.notify_all();
}

void PacketQueue::close() {
  {
    std::lock_guard<std::mutex> g(lock_);
    closed_ = true;
  }
  notEmpty_.notify_all();
  drained_.notify_all();
}

std::int64_t PacketQueue::bytes() const {
  std::lock_guard<std::mutex> g(lock_);
  return bytes_;
}

std::size_t PacketQueue::count() const {
  std::lock_guard<std::mutex> g(lock_);
  return packets_.size();
}

}  // namespace VidarinCore
