// Which cursor movements bring the on-screen controls back.
#include "shell/session/MouseTracker.h"

#include <gtest/gtest.h>

// Each case starts a fresh tracker at (500,500) and then moves the cursor once. The three
// Situation flags are, in order, exiting, confirmation open and media full screen, as the case
// names show.
TEST(MouseTracker, MovementsAndTheirActions) {
  using A = MouseTracker::Action;
  // The table sets the thresholds. A move of at most 5 pixels on each axis only restarts the fade,
  // and 6 pixels shows the controls. In media full screen, 150 pixels leaves full screen but 50
  // does not.
  struct Case {
    const char* what;
    QPoint to;
    MouseTracker::Situation s;
    A expected;
  } cases[] = {
      {"still", {500, 500}, {}, A::None},
      {"3 pixels", {503, 500}, {}, A::RestartFade},
      {"5 pixels both ways", {505, 495}, {}, A::RestartFade},
      {"6 pixels", {506, 500}, {}, A::ShowControls},
      {"6 pixels up", {500, 494}, {}, A::ShowControls},
      {"150 pixels in media full screen", {650, 500}, {false, false, true}, A::LeaveMediaFullScreen},
      {"50 pixels in media full screen", {550, 500}, {false, false, true}, A::ShowControls},
      {"confirmation open", {650, 500}, {false, true, false}, A::RestartFade},
      {"exiting", {650, 500}, {true, false, false}, A::None},
  };
  for (const auto& c : cases) {
    MouseTracker t;
    EXPECT_EQ(t.tick({500, 500}, {}), A::None);  // the first tick only starts tracking
    EXPECT_EQ(t.tick(c.to, c.s), c.expected) << c.what;
  }
}
