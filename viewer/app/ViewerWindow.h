// The viewer window's procedure: the shell's commands and the F/P/R key-up commands go to the
// playback controller; WM_DESTROY ends the message loop.
#pragma once

#include <climits>

#include "winmsg/MessageLoop.h"

namespace VidarinCore {

// Controller: anything with seekTo(int), fastForward(), rewind(), resumeNormalSpeed(),
// setVolume(int, bool, bool), showChannelDigits(int64, int64), showStatistics(bool), pauseLive(),
// stepTimeshift(int), backToLive(), startRecording(int64) and stopRecording() (the Vidarin
// of the process, or a recording double in tests). Returns whether default processing is
// skipped: only WM_DESTROY is handled whole; commands are passed on after the controller acted.
template <class Controller>
bool viewerWindowProcedure(Controller& controller, winmsg::MessageLoop& loop, const winmsg::Message& m) {
  switch (m.message) {
    case winmsg::WM_VIEWER_SEEK: {
      // Whole seconds; a position beyond what an int holds is no position any stream has.
      std::int64_t seconds = m.wParam < INT_MIN ? INT_MIN : m.wParam > INT_MAX ? INT_MAX : m.wParam;
      controller.seekTo(static_cast<int>(seconds));
      return false;
    }
    case winmsg::WM_VIEWER_FAST_FORWARD:
      controller.fastForward();
      return false;
    case winmsg::WM_VIEWER_REWIND:
      controller.rewind();
      return false;
    case winmsg::WM_VIEWER_PLAY:
      controller.resumeNormalSpeed();
      return false;
    case winmsg::WM_VIEWER_VOLUME: {
      const int level = m.wParam < 0 ? 0 : m.wParam > 100 ? 100 : static_cast<int>(m.wParam);
      controller.setVolume(level, (m.lParam & winmsg::kVolumeMuted) != 0, (m.lParam & winmsg::kVolumeShow) != 0);
      return false;
    }
    case winmsg::WM_VIEWER_CHANNEL_DIGITS:
      controller.showChannelDigits(m.wParam, m.lParam);
      return false;
    case winmsg::WM_VIEWER_STATISTICS:
      controller.showStatistics(m.wParam != 0);
      return false;
    case winmsg::WM_VIEWER_PAUSE:
      controller.pauseLive();
      return false;
    case winmsg::WM_VIEWER_TIMESHIFT_STEP: {
      // Seconds; more than a day either way is no step within any store.
      const std::int64_t day = 86400;
      controller.stepTimeshift(static_cast<int>(m.wParam < -day ? -day : m.wParam > day ? day : m.wParam));
      return false;
    }
    case winmsg::WM_VIEWER_LIVE:
      controller.backToLive();
      return false;
    case winmsg::WM_VIEWER_RECORD:
      if (m.wParam == 1) {
        controller.startRecording(m.lParam);
      } else if (m.wParam == 0) {
        controller.stopRecording();
      }
      return false;
    case winmsg::WM_KEYUP:
      // Upper-case virtual key codes only: a lower-case code is another key.
      if (m.wParam == winmsg::VK_F) controller.fastForward();
      if (m.wParam == winmsg::VK_P) controller.resumeNormalSpeed();
      if (m.wParam == winmsg::VK_R) controller.rewind();
      return false;
    case winmsg::WM_DESTROY:
      loop.postQuit(0);
      return true;
    default:
      return false;
  }
}

}  // namespace VidarinCore
