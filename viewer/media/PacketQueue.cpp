// FIFO of media units between the reading thread and one decoding thread.
#include "viewer/media/PacketQueue.h"

#include <new>

namespace VidarinCore {

int PacketQueue::put(const UnitRecord& record, std::int32_t sequence) {
  MyPacket p;
  p.size = record.size;
  p.sequence = sequence;
  if (record.size > 0) {
    p.pts = record.pts;
    p.dts = record.dts;
    try {
      p.data.assign(record.data, record.data + record.size);
    } catch (const std::bad_alloc&) {
      return -1;
    }
  }
  {
    std::lock_guard<std::mutex> g(lock_);
    if (p.size > 0) bytes_ += p.size;
    packets_.push_back(std::move(p));
  }
  notEmpty_.notify_one();
  return 0;
}

int PacketQueue::get(MyPacket& out, std::chrono::milliseconds wait) {
  std::unique_lock<std::mutex> g(lock_);
  if (packets_.empty()) notEmpty_.wait_for(g, wait, [this] { return !packets_.empty(); });
  if (packets_.empty()) return -1;
  out = std::move(packets_.front());
  packets_.pop_front();
  if (out.size > 0) bytes_ -= out.size;
  return 0;
}

void PacketQueue::flush() {
  std::lock_guard<std::mutex> g(lock_);
  packets_.clear();
  bytes_ = 0;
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
