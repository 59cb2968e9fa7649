// Fixed ring of decoded pictures between the video decoding thread and the display thread.
#include "viewer/media/FrameRing.h"

#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

namespace VidarinCore {

namespace {
// Bilinear in YUV: the library's vector code covers it, and it is finer than fast bilinear. Shrinks
// the plane scalers cover go through them: the same filter (a 1080p picture at 720p comes out within
// 62 dB of the library's), in a third of the time.
constexpr int kScaleFlags = SWS_BILINEAR;
// Rows of the scaled planes start on this boundary, for the vector code that reads them.
constexpr int kRowAlign = 64;
// Rounds up to the next multiple of kRowAlign: 1280 stays 1280, 1281 becomes 1344, and 0 stays 0.
int aligned(int n) { return (n + kRowAlign - 1) / kRowAlign * kRowAlign; }
}  // namespace

// Every slot's frame is made here, so push only fills slots that already exist.
FrameRing::FrameRing() {
  for (auto& f : frames_) f = std::make_unique<MyFrame>();
}

FrameRing::~FrameRing() { sws_freeContext(scaler_); }

bool FrameRing::scaleInto(MyFrame& f, const PictureView& p, Size fit) {
  // Strides are padded, and the chroma width is half the fit width rounded up. For a 1280x720 fit:
  // ls0 1280, ls1 640, y 921600, uv 640*360 = 230400, so 1382400 bytes in all.
  const int ls0 = aligned(fit.width), ls1 = aligned((fit.width + 1) / 2);
  const std::size_t y = std::size_t(ls0) * fit.height, uv = std::size_t(ls1) * chromaRows(fit.height);
  // A fit whose padded planes exceed a slot is refused before anything is touched, so the slot is
  // never overrun.
  if (y + 2 * uv > MyFrame::kBufferBytes) return false;
  // The quick path needs both downscalers to accept their sizes. If either one refuses, the whole
  // picture goes through swscale.
  const bool quick = luma_.prepare(p.width, p.height, fit.width, fit.height) &&
                     chroma_.prepare((p.width + 1) / 2, chromaRows(p.height), (fit.width + 1) / 2, chromaRows(fit.height));
  if (!quick) {
    // The cached context is reused while the sizes match. A null result leaves the slot
    // unpublished.
    scaler_ = sws_getCachedContext(scaler_, p.width, p.height, AV_PIX_FMT_YUV420P, fit.width, fit.height,
                                   AV_PIX_FMT_YUV420P, kScaleFlags, nullptr, nullptr, nullptr);
    if (!scaler_) return false;
  }
  // Y, U and V lie back to back in the slot's one buffer; the fourth plane is unused.
  std::uint8_t* base = f.buffer.get();
  f.planes[0] = base;
  f.planes[1] = base + y;
  f.planes[2] = base + y + uv;
  f.planes[3] = nullptr;
  f.linesize[0] = ls0;
  f.linesize[1] = f.linesize[2] = ls1;
  f.linesize[3] = 0;
  if (quick) {
    luma_.scale(p.planes[0], p.linesize[0], f.planes[0], f.linesize[0]);
    chroma_.scale(p.planes[1], p.linesize[1], f.planes[1], f.linesize[1]);
    chroma_.scale(p.planes[2], p.linesize[2], f.planes[2], f.linesize[2]);
  } else {
    sws_scale(scaler_, p.planes, p.linesize, 0, p.height, f.planes, f.linesize);
  }
  f.width = fit.width;
  f.height = fit.height;
  f.sarNum = 0;  // scaled to its display shape: square pixels
  f.sarDen = 1;
  return true;
}

std::int64_t FrameRing::bytesNeeded(const PictureView& p) {
  // A stride narrower than its plane's row, including a negative one, is rejected. For 1920x1080
  // with strides 1920/960/960: 2073600 + 2*960*540 = 3110400 bytes.
  if (p.width <= 0 || p.height <= 0) return -1;
  if (p.linesize[0] < p.width || p.linesize[1] < (p.width + 1) / 2 || p.linesize[2] < (p.width + 1) / 2) return -1;
  const std::int64_t h = p.height, half = chromaRows(p.height);
  return std::int64_t(p.linesize[0]) * h + std::int64_t(p.linesize[1]) * half + std::int64_t(p.linesize[2]) * half;
}

bool FrameRing::push(const PictureView& p, double time, Size fit) {
  const std::int64_t need = bytesNeeded(p);
  // The size check uses the unscaled picture, before the lock. A picture too large to copy is
  // refused even when a fit would have shrunk it.
  if (need < 0 || need > std::int64_t(MyFrame::kBufferBytes)) return false;
  std::unique_lock<std::mutex> g(lock_);
  // While a reset leaves a slot held by the reader, only four slots can be filled.
  if (count_ >= capacity()) return false;
  MyFrame& f = *frames_[write_];
  // Scaling needs both sides given, neither larger than the picture and one smaller. A 1920x1080
  // picture with fit 1280x720 is scaled; with fit 1920x1080 or 1280x1200 it is copied.
  const bool smaller = fit.width > 0 && fit.height > 0 && fit.width <= p.width && fit.height <= p.height &&
                       (fit.width < p.width || fit.height < p.height);
  // The slot is filled with the lock held. Publishing advances the write position, then releases
  // the lock before waking the waiters.
  const auto publish = [&] {
    f.time = time;
    write_ = (write_ + 1) % kCapacity;
    ++count_;
    g.unlock();
    changed_.notify_all();
    return true;
  };
  // A failed scale returns false without moving write_, so the slot stays free.
  if (smaller) return scaleInto(f, p, fit) && publish();
  const std::size_t y = std::size_t(p.linesize[0]) * p.height;
  const std::size_t u = std::size_t(p.linesize[1]) * chromaRows(p.height);
  const std::size_t v = std::size_t(p.linesize[2]) * chromaRows(p.height);
  std::uint8_t* base = f.buffer.get();
  // The source strides are kept, padding included; bytesNeeded already bounded the total.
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
  return publish();
}

const MyFrame* FrameRing::peek() {
  std::lock_guard<std::mutex> g(lock_);
  // A new peek ends a stale hold, which gives capacity back its fifth slot.
  staleHeld_ = false;
  held_ = count_ > 0 ? read_ : -1;
  return count_ > 0 ? frames_[read_].get() : nullptr;
}

void FrameRing::advance() {
  {
    std::lock_guard<std::mutex> g(lock_);
    held_ = -1;
    // After a reset the held slot holds no counted picture, so this advance only releases it and
    // leaves read_ and count_ as they are.
    if (staleHeld_) {
      staleHeld_ = false;
    } else if (count_ > 0) {
      read_ = (read_ + 1) % kCapacity;
      --count_;
    }
  }
  // Wakes a writer blocked in waitForRoom.
  changed_.notify_all();
}

bool FrameRing::waitForRoom() {
  std::unique_lock<std::mutex> g(lock_);
  changed_.wait(g, [this] { return closed_ || count_ < capacity(); });
  return !closed_;
}

bool FrameRing::waitForPicture(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> g(lock_);
  // This returns false once the ring is closed, even with pictures left, so the display stops.
  changed_.wait_for(g, limit, [this] { return closed_ || count_ > 0; });
  return count_ > 0 && !closed_;
}

bool FrameRing::pauseUnlessReset(std::chrono::milliseconds span) {
  std::unique_lock<std::mutex> g(lock_);
  // Snapshot of the reset count: any reset during the span ends the wait early and makes the
  // result false.
  const std::uint64_t at = resets_;
  changed_.wait_for(g, span, [&] { return closed_ || resets_ != at; });
  return !closed_ && resets_ == at;
}

void FrameRing::close() {
  {
    std::lock_guard<std::mutex> g(lock_);
    closed_ = true;
  }
  changed_.notify_all();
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
  {
    std::lock_guard<std::mutex> g(lock_);
    count_ = 0;
    ++resets_;
    // With held_ at 3, reading and writing restart at 4. The four writable slots are then 4, 0, 1
    // and 2, never 3.
    if (held_ >= 0) {
      // The new pictures start behind the held one, so none is written into it while it is read.
      read_ = write_ = (held_ + 1) % kCapacity;
      staleHeld_ = true;
    } else {
      read_ = write_ = 0;
    }
  }
  changed_.notify_all();
}

}  // namespace VidarinCore
