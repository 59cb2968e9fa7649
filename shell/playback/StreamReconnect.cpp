// Brings a programme whose stream broke back by itself after growing pauses.
#include "shell/playback/StreamReconnect.h"

#include "shell/model/PlaybackWindow.h"
#include "shell/playback/PlaybackState.h"

StreamReconnect::StreamReconnect(h264Player& viewer, PlaybackState& state, PlaybackWindow& window, Schedule schedule,
                                 QObject* parent)
    : QObject(parent), viewer_(viewer), guide_(state), window_(window), schedule_(std::move(schedule)) {
  pause_.setSingleShot(true);
  connect(&pause_, &QTimer::timeout, this, &StreamReconnect::attempt);
  // A stop or a pause ends the round at once; the note must not outlive it.
  connect(&viewer_, &h264Player::statusChanged, this, [this](h264Player::Status s) {
    if (s != h264Player::Status::Playing && !restarting_) cancel();
  });
}

void StreamReconnect::setState(State s) {
  if (state_ == s) return;
  state_ = s;
  emit stateChanged(s);
}

void StreamReconnect::opened() {
  openedRun_ = viewer_.runNumber();
  if (state_ != State::Attempting || openedRun_ != attemptRun_) return;
  sinceBack_.start();
  window_.showPictureNote({});
  setState(State::Idle);
}

bool StreamReconnect::streamBroke() {
  gaveUp_ = false;
  const quint64 run = viewer_.runNumber();
  if (guide_.ad_playing || viewer_.PlayerCurrentStatus() != h264Player::Status::Playing || !restart) return false;
  const bool ours = state_ == State::Attempting && run == attemptRun_;
  if (state_ == State::Waiting) return true;  // the viewer's last words after the break: already in hand
  if (!ours) {
    if (run != openedRun_) {
      cancel();  // another choice took over and never played: its failure is the ordinary one
      return false;
    }
    const bool continuing = sinceBack_.isValid() && sinceBack_.elapsed() < schedule_.stableAfterMs &&
                            sinceBreak_.isValid();
    if (!continuing) {
      sinceBreak_.start();
      attempts_ = 0;
    }
    position_ = guide_.playing.isOnDemand() ? viewer_.currentPosition() : 0;
  }
  const int pause = nextPauseMs();
  if (sinceBreak_.elapsed() + pause > schedule_.giveUpAfterMs) {
    cancel();
    gaveUp_ = true;
    return false;
  }
  attemptRun_ = run;
  window_.showPictureNote(QString::fromUtf8(kNote));
  pause_.start(pause);
  setState(State::Waiting);
  return true;
}

int StreamReconnect::nextPauseMs() const {
  if (attempts_ < int(schedule_.pausesMs.size())) return schedule_.pausesMs[size_t(attempts_)];
  return schedule_.thenEveryMs;
}

void StreamReconnect::attempt() {
  // Another choice started meanwhile, or playback ended: nothing of ours is wanted any more.
  if (viewer_.runNumber() != attemptRun_ || viewer_.PlayerCurrentStatus() != h264Player::Status::Playing) {
    cancel();
    return;
  }
  ++attempts_;
  setState(State::Attempting);
  restarting_ = true;  // the launcher passes through "nothing" on its way to the new start
  restart(position_);
  restarting_ = false;
  attemptRun_ = viewer_.runNumber();
}

void StreamReconnect::cancel() {
  pause_.stop();
  if (state_ == State::Idle) return;
  sinceBreak_.invalidate();
  sinceBack_.invalidate();
  window_.showPictureNote({});
  setState(State::Idle);
}
