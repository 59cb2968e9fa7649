// Prebuffer gate counted in milliseconds of video timestamps, one locked step per operation.
#include "viewer/media/BufferGauge.h"

namespace VidarinCore {

// Callers notify after releasing the lock, so woken waiters need not block on it again.
void BufferGauge::changed() { open_.notify_all(); }

void BufferGauge::setTarget(std::int32_t ms) {
  std::lock_guard<std::mutex> g(lock_);
  target_ = ms;
}

std::int32_t BufferGauge::target() const {
  std::lock_guard<std::mutex> g(lock_);
  return target_;
}

void BufferGauge::arm() {
  std::lock_guard<std::mutex> g(lock_);
  remaining_ = target_;
}

void BufferGauge::stop() {
  {
    std::lock_guard<std::mutex> g(lock_);
    // Forgetting the last stamp makes the next period start from a fresh base.
    remaining_ = 0;
    lastStamp_ = -1.0;
  }
  changed();
}

bool BufferGauge::isBuffering() const {
  std::lock_guard<std::mutex> g(lock_);
  return remaining_ != 0;
}

void BufferGauge::consumeLocked(double stampMs) {
  // A period's first stamp records the period's length and becomes the base, so that stamp itself
  // counts nothing.
  if (lastStamp_ < 0) {
    startRemaining_ = remaining_;
    lastStamp_ = stampMs;
  }
  // Example: with 5000 left and the last stamp at 1000, stamp 1040 leaves 4960; a reordered 1020
  // afterwards counts 0.
  const double d = stampMs > lastStamp_ ? stampMs - lastStamp_ : 0.0;
  const double left = remaining_ - d;
  if (left > 0) {
    // Fractions of a millisecond are dropped.
    remaining_ = static_cast<std::int32_t>(left);
    if (stampMs > lastStamp_) lastStamp_ = stampMs;
  } else {
    // The gate opens, and the next period will take a new base stamp.
    remaining_ = 0;
    lastStamp_ = -1.0;
  }
}

void BufferGauge::consume(double stampMs) {
  bool opened;
  {
    std::lock_guard<std::mutex> g(lock_);
    consumeLocked(stampMs);
    opened = remaining_ == 0;
  }
  if (opened) changed();
}

std::optional<int> BufferGauge::account(double stampMs) {
  std::optional<int> notice;
  bool opened;
  {
    std::lock_guard<std::mutex> g(lock_);
    consumeLocked(stampMs);
    // `startRemaining_` is the period's length, so the monitor ignores periods of 1000 ms or less.
    notice = bandwidth_.check(startRemaining_, percentLocked());
    opened = remaining_ == 0;
  }
  if (opened) changed();
  return notice;
}

void BufferGauge::rebuffer(double clockSeconds) {
  std::lock_guard<std::mutex> g(lock_);
  const double t = clockSeconds * 1000.0;
  // A value of 0 means no rebuffer yet. Example: rebuffers at 10 s and 14 s of clock time are 4000
  // ms apart, under 6000, so the second asks for 6000 ms.
  remaining_ = (lastRebuffer_ != 0 && t - lastRebuffer_ < kRepeatWindowMs) ? kRepeatedRebufferMs : kRebufferMs;
  lastRebuffer_ = t;
}

int BufferGauge::percentLocked() const {
  if (startRemaining_ == 0) return 0;
  // The result is rounded to the nearest percent: 2500 of 5000 gives 50.
  return static_cast<int>(double(remaining_) / startRemaining_ * 100.0 + 0.5);
}

int BufferGauge::percentRemaining() const {
  std::lock_guard<std::mutex> g(lock_);
  return percentLocked();
}

std::int32_t BufferGauge::startLength() const {
  std::lock_guard<std::mutex> g(lock_);
  return startRemaining_;
}

std::int32_t BufferGauge::remaining() const {
  std::lock_guard<std::mutex> g(lock_);
  return remaining_;
}

bool BufferGauge::waitUntilOpen(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> g(lock_);
  // Times out false while still buffering; a close also ends the wait with false.
  open_.wait_for(g, limit, [this] { return closed_ || remaining_ == 0; });
  return !closed_ && remaining_ == 0;
}

bool BufferGauge::waitUntilOpen() {
  std::unique_lock<std::mutex> g(lock_);
  open_.wait(g, [this] { return closed_ || remaining_ == 0; });
  return !closed_;
}

void BufferGauge::close() {
  {
    std::lock_guard<std::mutex> g(lock_);
    // `closed_` is set under the lock, so a waiter between its predicate check and its wait cannot
    // miss the change.
    closed_ = true;
  }
  changed();
}

}  // namespace VidarinCore
