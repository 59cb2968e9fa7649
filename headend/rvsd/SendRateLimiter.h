// Token bucket that caps one connection's sending rate (kilobits per second; 0 = no cap).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace kelvo::rvsd {

class SendRateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SendRateLimiter(int kbps) : bytesPerSecond_(kbps * 1000.0 / 8.0) {
    // A quarter second of data may go at once, so sends stay large but the rate stays smooth.
    capacity_ = std::max(4096.0, bytesPerSecond_ / 4.0);
    tokens_ = capacity_;
  }

  bool limited() const { return bytesPerSecond_ > 0; }

  // Bytes that may be sent now (at most `wanted`).
  std::int64_t allowance(std::int64_t wanted) {
    if (!limited()) return wanted;
    refill();
    return std::min<std::int64_t>(wanted, static_cast<std::int64_t>(tokens_));
  }
  void spent(std::int64_t bytes) {
    if (limited()) tokens_ -= static_cast<double>(bytes);
  }
  // Milliseconds until at least `bytes` (capped at the bucket size) may be sent.
  int delayMs(std::int64_t bytes) {
    if (!limited()) return 0;
    refill();
    const double need = std::min(static_cast<double>(bytes), capacity_) - tokens_;
    return need <= 0 ? 0 : static_cast<int>(need * 1000.0 / bytesPerSecond_) + 1;
  }

 private:
  void refill() {
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - last_).count();
    last_ = now;
    tokens_ = std::min(capacity_, tokens_ + seconds * bytesPerSecond_);
  }

  double bytesPerSecond_;
  double capacity_ = 0;
  double tokens_ = 0;
  Clock::time_point last_ = Clock::now();
};

}  // namespace kelvo::rvsd
