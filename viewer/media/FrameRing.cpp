// Fixed ring of decoded pictures between the video decoding thread and the display thread.
#include "viewer/media/FrameRing.h"

#include <cstring>

namespace VidarinCore {

FrameRing::FrameRing() {
  for (auto& f : frames_) f = std::make_unique<MyFrame>();
}

std::int64_t FrameRing::bytesNeeded(const PictureView& p) {
  if (p.width <= 0 || p.height <= 0) return -1;
  if (p.linesize[0] < p.width || p.linesize[1] < (p.width + 1) / 2 || p.linesize[2] < (p.width + 1) / 2) return -1;
  const std::int64_t h = p.height, half = p.height / 2;
  return std::int64_t(p.linesize[0]) * h + std::int64_t(p.linesize[1]) * half + std::int64_t(p.linesize[2]) * half;
}

bool FrameRing::push(const PictureView& p, double time) {
  const std::int64_t need = bytesNeeded(p);
  if (need < 0 || need > std::int64_t(MyFrame::kBufferBytes)) return false;
  std::lock_guard<std::mutex> g(lock_);
  if (count_ >= capacity()) return false;
  MyFrame& f = *frames_[write_];
  const std::size_t y = std::size_t(p.linesize[0]) * p.height;
  const std::size_t u = std::size_t(p.linesize[1]) * (p.height / 2);
  const std::size_t v = std::size_t(p.linesize[2]) * (p.height / 2);
  std::uint8_t* base = f.buffer.data();
  std::memcpy(base, p.planes[0], y);
  std::memcpy(base + y, p.planes[1], u);
  std::memcpy(base + y + u, p.planes[2], v);
  f.planes[0] = base;
  f.planes[1] = base + y;
  f.planes[2] = base + y + u;
  f.planes[3] = nullptr;
  for (int i = 0; i < 3; ++i) f.linesize[i] = p.linesize[i];
  f.linesize[3] = 0;
  f.width = p.width;
  f.height = p.height;
  f.sarNum = p.sarNum;
  f.sarDen = p.sarDen;
  f.time = time;
  write_ = (write_ + 1) % kCapacity;
  ++count_;
  return true;
}

const MyFrame* FrameRing::peek() {
  std::lock_guard<std::mutex> g(lock_);
  staleHeld_ = false;
  held_ = count_ > 0 ? read_ : -1;
  return count_ > 0 ? frames_[read_].get() : nullptr;
}

void FrameRing::advance() {
  std::lock_guard<std::mutex> g(lock_);
  held_ = -1;
  if (staleHeld_) {
    staleHeld_ = false;
    return;
  }
  if (count_ > 0) {
    read_ = (read_ + 1) % kCapacity;
    --count_;
  }
}

int FrameRing::count() const {
  std::lock_guard<std::mutex> g(lock_);
  return count_;
}

bool FrameRing::isFull() const {
  std::lock_guard<std::mutex> g(lock_);
  return count_ >= capacity();
}

int FrameRing::capacity() const { return staleHeld_ ? kCapacity - 1 : kCapacity; }

void FrameRing::reset() {
  std::lock_guard<std::mutex> g(lock_);
  count_ = 0;
  if (held_ >= 0) {
    // The new pictures start behind the held one, so none is written into it while it is read.
    read_ = write_ = (held_ + 1) % kCapacity;
    staleHeld_ = true;
  } else {
    read_ = write_ = 0;
  }
}

}  // namespace VidarinCore
