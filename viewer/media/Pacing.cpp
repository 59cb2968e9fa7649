// Display pacing at normal speed and in trick play.
#include "viewer/media/Pacing.h"

#include <cstdint>

namespace VidarinCore {

namespace {
constexpr double kAheadLimit = 0.125;   // further ahead of the clock: wait twice as long
constexpr double kBehindLimit = -0.045; // further behind: wait half as long
constexpr double kLateLimit = -0.18;    // further behind: do not wait at all
constexpr double kMaxDelay = 60.0;
constexpr double kTrickInterval = 0.4;
constexpr double kTrickMinimum = 0.01;
constexpr std::uint32_t kNoSleepFromMs = 5000;
constexpr double kSleepShare = 0.65;
}  // namespace

PaceDecision adjustDelay(double delay, double pictureTime, double clock) {
  const double x = pictureTime - clock;
  if (x > kAheadLimit) {
    delay *= 2;
  } else if (x < kBehindLimit) {
    if (x < kLateLimit) return {false, delay};
    delay /= 2;
  }
  if (delay > kMaxDelay) delay = kMaxDelay;
  if (delay < 0) return {false, delay};
  return {true, delay};
}

bool isLate(double pictureTime, double clock) { return pictureTime - clock < kLateLimit; }

double trickPlayDelay(double now, double lastWall) {
  if (lastWall <= 0) return kTrickInterval;
  const double elapsed = now - lastWall;
  return elapsed < kTrickInterval ? kTrickInterval - elapsed : kTrickMinimum;
}

int sleepMillis(double delay) {
  const auto ms = static_cast<std::int64_t>(delay * 1000 + 0.5);
  if (static_cast<std::uint32_t>(ms) >= kNoSleepFromMs) return 0;
  return static_cast<int>(ms * kSleepShare);
}

}  // namespace VidarinCore
