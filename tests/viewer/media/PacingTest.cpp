// Display pacing: clock following at normal speed, wall-time pacing in trick play.
#include "viewer/media/Pacing.h"

#include <gtest/gtest.h>

using namespace VidarinCore;

// The second argument minus the third is how far the picture is ahead of the clock. In the table,
// 0.2 s ahead doubles the delay, 0.1 to 0.18 s behind halves it, and 0.3 s behind drops the wait.
// A delay of 100 s is capped at 60, and a negative delay means no wait.
TEST(Pacing, AdjustsTheDelayToTheClock) {
  struct Case {
    const char* what;
    double delay, ahead;
    bool wait;
    double expected;
  } cases[] = {
      {"0.2 s ahead: doubled", 0.04, 0.2, true, 0.08},
      {"0.125 s ahead: unchanged", 0.04, 0.125, true, 0.04},
      {"0.1 s ahead: unchanged", 0.04, 0.1, true, 0.04},
      {"on the clock", 0.04, 0.0, true, 0.04},
      {"0.045 s behind: unchanged", 0.04, -0.045, true, 0.04},
      {"0.1 s behind: halved", 0.04, -0.1, true, 0.02},
      {"0.18 s behind: halved", 0.04, -0.18, true, 0.02},
      {"0.3 s behind: no wait", 0.04, -0.3, false, 0.0},
      {"huge delay: capped at 60 s", 100.0, 0.0, true, 60.0},
      {"timestamps went back: no wait", -0.5, 0.0, false, 0.0},
  };
  for (const Case& c : cases) {
    const double clock = 0.0;
    const PaceDecision d = adjustDelay(c.delay, clock + c.ahead, clock);
    EXPECT_EQ(d.wait, c.wait) << c.what;
    if (c.wait) {
      EXPECT_NEAR(d.delay, c.expected, 1e-9) << c.what;
    }
  }
}

// The sleep is 65% of the delay, truncated: 0.04 s gives 26 ms, 0.01 s gives 6.5, so 6 ms, and
// 4.999 s gives 3249 ms. Delays of 5 s or more, and negative ones, sleep 0.
TEST(Pacing, SleepsSixtyFivePercentAndNeverForFiveSecondsOrNegative) {
  struct Case {
    double delay;
    int ms;
  } cases[] = {{0.0, 0}, {0.04, 26}, {0.4, 260}, {0.01, 6}, {4.999, 3249}, {5.0, 0}, {30.0, 0}, {-0.1, 0}, {-0.0004, 0}};
  for (const Case& c : cases) EXPECT_EQ(sleepMillis(c.delay), c.ms) << c.delay;
}

// The first picture has no earlier one to measure from and sleeps 0. The second is 0.04 s later,
// which gives 26 ms.
TEST(Pacing, PicturesOnTheClockSleepNothingAfterTheFirstAndTwentySixMsAfterTheSecond) {
  PictureInterval interval;
  int sleeps[2];
  const double times[2] = {0.00, 0.04};
  for (int i = 0; i < 2; ++i) {
    const PaceDecision d = adjustDelay(interval.next(times[i]), times[i], times[i]);
    sleeps[i] = d.wait ? sleepMillis(d.delay) : -1;
  }
  EXPECT_EQ(sleeps[0], 0);
  EXPECT_EQ(sleeps[1], 26);
}

// A gap of 0.1 s since the last picture leaves 0.3 s, and a gap of 0.5 s falls to the 0.01 s floor
// (6 ms). Gaps of 3 s and 10 s give the full 0.4 s.
TEST(Pacing, TrickPlayShowsAPictureEveryFourTenthsOfASecond) {
  EXPECT_DOUBLE_EQ(trickPlayDelay(10.0, 0.0), 0.4);
  EXPECT_NEAR(trickPlayDelay(10.1, 10.0), 0.3, 1e-9);
  EXPECT_DOUBLE_EQ(trickPlayDelay(10.5, 10.0), 0.01);
  EXPECT_EQ(sleepMillis(trickPlayDelay(10.5, 10.0)), 6);
  EXPECT_EQ(sleepMillis(trickPlayDelay(3.0, 0.0)), 260);
}
