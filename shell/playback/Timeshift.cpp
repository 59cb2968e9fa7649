// A live channel kept in the viewer's timeshift store, as the shell handles it.
#include "shell/playback/Timeshift.h"

#include <Qt>

#include <algorithm>

#include "shell/playback/h264Player.h"

bool Timeshift::available() const { return viewer_.timeshiftAvailable(); }

// Without a store all figures stay at their defaults; otherwise the viewer gives, in milliseconds,
// its lag behind live, the stored span and the position.
PlaybackSnapshot::Timeshift Timeshift::figures() const {
  if (!available()) return {};
  return {true, viewer_.behindLiveMs(), viewer_.storedSpanMs(), viewer_.storedPositionMs()};
}

void Timeshift::step(int seconds) {
  const PlaybackSnapshot::Timeshift before = figures();
  viewer_.timeshiftStep(seconds);
  // The landing comes from the figures read before the call: at 30000 ms a step of -10 lands at
  // 20000; a zero step reports nothing.
  if (seconds != 0) tellLanding(before.positionMs + qint64(seconds) * 1000, before);
}

void Timeshift::backToLive() {
  const PlaybackSnapshot::Timeshift before = figures();
  viewer_.backToLive();
  // Live is the newest end of the store, so the landing is the span itself.
  tellLanding(before.spanMs, before);
}

bool Timeshift::seekTo(int secondsFromOldest) {
  if (!available()) return false;
  const PlaybackSnapshot::Timeshift before = figures();
  // The position truncates to whole seconds: at 42500 ms, choosing 50 makes a step of 8.
  const int step = secondsFromOldest - int(before.positionMs / 1000);
  if (step == 0) return false;
  viewer_.timeshiftStep(step);
  tellLanding(qint64(secondsFromOldest) * 1000, before);
  return true;
}

void Timeshift::tellLanding(qint64 positionMs, const PlaybackSnapshot::Timeshift& before) const {
  // A landing below 0 or past the span is pinned to that end.
  if (before.available && landed) landed(std::clamp<qint64>(positionMs, 0, before.spanMs));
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
