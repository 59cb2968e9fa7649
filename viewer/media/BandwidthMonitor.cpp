// Low-bandwidth notices from the gauge's buffering periods.
#include "viewer/media/BandwidthMonitor.h"

#include <cstdlib>

namespace VidarinCore {

std::optional<int> BandwidthMonitor::check(std::int32_t periodMs, int percentRemaining) {
  if (periodMs <= kMinPeriodMs) return std::nullopt;
  // At a period's start 100% remains, so `filled` is 0; once the period completes, 0% remains, so
  // `filled` is 100.
  const int filled = std::abs(100 - percentRemaining);
  if (filled == 0 && !lowReported_) {
    // The first period only counts as seen; the second and later periods report low.
    if (periodsSeen_ >= 1) {
      lowReported_ = true;
      return 1;
    }
    ++periodsSeen_;
  } else if (filled >= 100 && lowReported_ && periodsSeen_ >= 1) {
    lowReported_ = false;
    return 0;
  }
  return std::nullopt;
}

}  // namespace VidarinCore
