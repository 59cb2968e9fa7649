// Trick-play steps and their on-screen text.
#include "viewer/media/TrickPlay.h"

#include <gtest/gtest.h>

using namespace VidarinCore;

// Eight presses from step 0 give seven speeds, from 2x up to 64x, and the eighth wraps back to 2x.
TEST(TrickPlay, EightPressesGoRoundTheSpeedsBackToTwo) {
  std::vector<int> speeds;
  int step = 0;
  for (int i = 0; i < 8; ++i) {
    step = nextTrickStep(step);
    speeds.push_back(trickSpeed(step));
  }
  EXPECT_EQ(speeds, (std::vector<int>{2, 4, 8, 16, 24, 32, 64, 2}));
  EXPECT_EQ(nextTrickStep(-3), 4);  // rewind steps count up the same way
  // Step 0 and step 9 have no speed and give 0.
  EXPECT_EQ(trickSpeed(0), 0);
  EXPECT_EQ(trickSpeed(9), 0);
}

TEST(TrickPlay, TextNamesTheDirectionAndSpeed) {
  // The sign of a step picks the direction and its size picks the speed: step 3 and step -3 would
  // both be 8x.
  EXPECT_EQ(trickText(3), "Fast Forward 8x");
  EXPECT_EQ(trickText(7), "Fast Forward 64x");
  EXPECT_EQ(trickText(-1), "Rewind 2x");
  EXPECT_EQ(trickText(-6), "Rewind 32x");
}
