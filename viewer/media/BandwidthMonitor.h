// Turns the gauge's buffering periods into the shell's low-bandwidth notices: the start-up
// prebuffer only counts as seen; each later period reports "low" when it starts and "enough" when
// it completes.
#pragma once

#include <cstdint>
#include <optional>

namespace VidarinCore {

// Not thread-safe on its own: the gauge runs it under its lock.
class BandwidthMonitor {
 public:
  // Periods of this length or less are never looked at.
  static constexpr int kMinPeriodMs = 1000;

  // Called after each counted video unit with the period's length and the share still to come;
  // returns the notice to post (1 low, 0 enough), if any.
  std::optional<int> check(std::int32_t periodMs, int percentRemaining);

 private:
  bool lowReported_ = false;
  int periodsSeen_ = 0;
};

}  // namespace VidarinCore
