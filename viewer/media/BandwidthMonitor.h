// Turns the gauge's buffering periods into the shell's low-bandwidth notices: the start-up
// prebuffer only counts as seen; each later period reports "low" when it starts and "enough" when
// it completes.
#pragma once

#include <optional>

#include "viewer/media/BufferGauge.h"

namespace VidarinCore {

class BandwidthMonitor {
 public:
  // Periods of this length or less are never looked at.
  static constexpr int kMinPeriodMs = 1000;

  // Called after each counted video unit; returns the notice to post (1 low, 0 enough), if any.
  std::optional<int> check(const BufferGauge& gauge);

 private:
  bool lowReported_ = false;
  int periodsSeen_ = 0;
};

}  // namespace VidarinCore
