// Follows the cursor every 250 ms and decides when the on-screen controls come back.
#pragma once

#include <QPoint>

class MouseTracker {
 public:
  static constexpr int kTickMs = 250;
  static constexpr int kShowAfterMoveMs = 10000;   // controls hide this long after the last movement
  static constexpr int kIdleFadeMs = 12000;        // the fade timer's period otherwise
  static constexpr int kMinMovePixels = 5;         // smaller movements are jitter
  static constexpr int kLeaveFullScreenPixels = 100;

  enum class Action { None, RestartFade, LeaveMediaFullScreen, ShowControls };

  struct Situation {
    bool exiting = false;
    bool ppvConfirmationOpen = false;  // the pay-per-view confirmation is up and the guide waits on it
    bool mediaFullScreen = false;
  };

  // One tick with the cursor's screen position; RestartFade and the later actions all restart the
  // fade timer with kShowAfterMoveMs.
  Action tick(QPoint cursor, const Situation& s);

 private:
  bool started_ = false;
  QPoint last_;
};
