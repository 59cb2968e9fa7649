// Follows the cursor every 250 ms and decides when the on-screen controls come back.
#include "shell/session/MouseTracker.h"

#include <cstdlib>

MouseTracker::Action MouseTracker::tick(QPoint cursor, const Situation& s) {
  // The first tick, and every tick while exiting, only records the position, so movement is never
  // measured against a stale point.
  if (!started_ || s.exiting) {
    started_ = true;
    last_ = cursor;
    return Action::None;
  }
  const QPoint before = last_;
  last_ = cursor;
  if (cursor == before) return Action::None;
  const int dx = std::abs(cursor.x() - before.x());
  const int dy = std::abs(cursor.y() - before.y());
  // The order of these tests decides: an open confirmation swallows every move, even in full
  // screen; 120 px in full screen leaves it, and outside it 5 px only restarts the fade while 6 px
  // shows the controls.
  if (s.ppvConfirmationOpen) return Action::RestartFade;
  if (s.mediaFullScreen && (dx > kLeaveFullScreenPixels || dy > kLeaveFullScreenPixels))
    return Action::LeaveMediaFullScreen;
  if (dx <= kMinMovePixels && dy <= kMinMovePixels) return Action::RestartFade;
  return Action::ShowControls;
}
