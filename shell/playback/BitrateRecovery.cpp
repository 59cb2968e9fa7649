// Steps a programme back up one server after a quiet minute.
#include "shell/playback/BitrateRecovery.h"

#include "shell/model/ShellMessages.h"
#include "shell/playback/PlaybackState.h"
#include "shell/playback/h264Player.h"

BitrateRecovery::BitrateRecovery(h264Player& viewer, PlaybackState& state, ShellMessages& messages, int quietMs,
                                 QObject* parent)
    : QObject(parent), viewer_(viewer), state_(state), messages_(messages) {
  // Single-shot: switchedDown() and lowNotice() restart the countdown, so only a full quiet
  // interval reaches stepUp().
  quiet_.setSingleShot(true);
  quiet_.setInterval(quietMs);
  connect(&quiet_, &QTimer::timeout, this, &BitrateRecovery::stepUp);
}

void BitrateRecovery::setEnabled(bool on) {
  enabled_ = on;
  if (!on) quiet_.stop();
}

void BitrateRecovery::switchedDown() {
  if (!enabled_) return;
  programme_ = state_.video_name;
  quiet_.start();
}

void BitrateRecovery::lowNotice() {
  // Restarts only a running countdown, so a notice before any switch down starts nothing.
  if (quiet_.isActive()) quiet_.start();
}

void BitrateRecovery::stepUp() {
  // Only the programme the minute was measured on, still playing, still below its best server.
  if (!enabled_ || state_.ad_playing || viewer_.PlayerCurrentStatus() != h264Player::Status::Playing) return;
  // stepUp() on the ladder fails at the best server, leaving the URL unchanged and skipping the
  // restart.
  if (state_.video_name != programme_ || !restart || !state_.ladder.stepUp()) return;
  state_.decrypted_url = state_.ladder.address();
  messages_.popup(QStringLiteral("Bandwidth recovered - switching to ") + state_.ladder.bitrate() +
                      QStringLiteral("kbps"),
                  {});
  restart();
  // Rearmed while still below the best, so it climbs one server per quiet interval, for example 2
  // to 1 to 0, and then stops.
  if (!state_.ladder.atBest()) quiet_.start();
}
