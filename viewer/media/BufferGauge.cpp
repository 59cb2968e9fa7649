// Prebuffer gate counted in milliseconds of video timestamps.
#include "viewer/media/BufferGauge.h"

namespace VidarinCore {

void BufferGauge::arm() { remaining_ = target_.load(); }

void BufferGauge::stop() {
  remaining_ = 0;
  lastStamp_ = -1.0;
}

void BufferGauge::consume(double stampMs) {
  if (lastStamp_ < 0) {
    startRemaining_ = remaining_.load();
    lastStamp_ = stampMs;
  }
  const double d = stampMs > lastStamp_ ? stampMs - lastStamp_ : 0.0;
  const double left = remaining_ - d;
  if (left > 0) {
    remaining_ = static_cast<std::int32_t>(left);
    if (stampMs > lastStamp_) lastStamp_ = stampMs;
  } else {
    remaining_ = 0;
    lastStamp_ = -1.0;
  }
}

void BufferGauge::rebuffer(double clockSeconds) {
  const double t = clockSeconds * 1000.0;
  const double last = lastRebuffer_;
  remaining_ = (last != 0 && t - last < kRepeatWindowMs) ? kRepeatedRebufferMs : kRebufferMs;
  lastRebuffer_ = t;
}

int BufferGauge::percentRemaining() const {
  const std::int32_t start = startRemaining_;
  if (start == 0) return 0;
  return static_cast<int>(double(remaining_) / start * 100.0 + 0.5);
}

}  // namespace VidarinCore
