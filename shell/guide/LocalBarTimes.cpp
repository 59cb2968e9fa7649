// The local player's elapsed and total time on the control bar.
#include "shell/guide/LocalBarTimes.h"

#include <cmath>

#include "shell/local/MediaControl.h"
#include "shell/local/PlayerAdaptor.h"
#include "shell/playback/PlaybackTimes.h"
#include "shell/session/ControlBarModel.h"

LocalBarTimes::LocalBarTimes(PlayerAdaptor& local, ControlBarModel& bar, QObject* parent)
    : QObject(parent), local_(local), bar_(bar) {
  connect(&timer_, &QTimer::timeout, this, &LocalBarTimes::tick);
  timer_.start(kTickMs);
}

void LocalBarTimes::tick() {
  const MediaControl* control = local_.mediaPlayer();
  // Without a title the bar's times are left to whoever plays next (the stream's notices, the stop).
  if (!control || !local_.holdsTitle()) return;
  const double total = control->duration();
  const double at = control->currentPosition();
  bar_.setCurrentTime(PlaybackTimes::TimeString(qint64(std::floor(std::max(at, 0.0)))));
  bar_.setTotalTime(total > 0 ? PlaybackTimes::TimeString(qint64(std::llround(total))) : ControlBarModel::clearedTotalTime());
  bar_.setTimesVisible(true);
  bar_.setSlashVisible(total > 0);
}
