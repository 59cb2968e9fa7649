// A live channel kept in the viewer's timeshift store, as the shell handles it.
#include "shell/playback/Timeshift.h"

#include <Qt>

#include "shell/playback/h264Player.h"

bool Timeshift::available() const { return viewer_.timeshiftAvailable(); }

PlaybackSnapshot::Timeshift Timeshift::figures() const {
  if (!available()) return {};
  return {true, viewer_.behindLiveMs(), viewer_.storedSpanMs(), viewer_.storedPositionMs()};
}

void Timeshift::step(int seconds) { viewer_.timeshiftStep(seconds); }

void Timeshift::backToLive() { viewer_.backToLive(); }

bool Timeshift::seekTo(int secondsFromOldest) {
  if (!available()) return false;
  const int step = secondsFromOldest - int(viewer_.storedPositionMs() / 1000);
  if (step == 0) return false;
  viewer_.timeshiftStep(step);
  return true;
}

bool Timeshift::key(int qtKey) {
  if (!available()) return false;
  switch (qtKey) {
    case Qt::Key_Left:
      step(-kStepSeconds);
      return true;
    case Qt::Key_Right:
      step(kStepSeconds);
      return true;
    case Qt::Key_End:
      backToLive();
      return true;
    default:
      return false;
  }
}
