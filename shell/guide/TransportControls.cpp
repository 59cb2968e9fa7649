// What the control bar's buttons, the menu button and the keys of the picture area do to playback.
#include "shell/guide/TransportControls.h"

#include "shell/guide/ChannelZapper.h"
#include "shell/guide/StopSequence.h"
#include "shell/guide/VolumeControl.h"
#include "shell/guide/h264Player.h"
#include "shell/guide/model/GuideState.h"
#include "shell/guide/model/GuideView.h"
#include "shell/guide/model/LocalPlayback.h"
#include "shell/guide/model/PlaybackWindow.h"
#include "shell/session/ControlBarModel.h"

TransportControls::TransportControls(h264Player& viewer, ControlBarModel& bar, GuideView& guide, GuideState& state,
                                     StopSequence& stop, PlaybackWindow& window, QObject* parent)
    : QObject(parent), viewer_(viewer), bar_(bar), guide_(guide), state_(state), stop_(stop), window_(window) {}

bool TransportControls::transportAllowed() const {
  return state_.transportShown() || (viewer_.timeshiftAvailable() && !state_.ad_playing);
}

void TransportControls::fastForwardClicked() {
  if (viewer_.timeshiftAvailable()) {
    bar_.showPlay();
    viewer_.fastforward();
    return;
  }
  const qint64 pos = viewer_.currentPosition();
  if (pos == 0 || viewer_.duration() - pos < kTrickMarginSeconds) return;
  bar_.showPlay();
  viewer_.fastforward();
}

void TransportControls::rewindClicked() {
  if (viewer_.timeshiftAvailable()) {
    bar_.showPlay();
    viewer_.rewind();
    return;
  }
  const qint64 pos = viewer_.currentPosition();
  if (pos == 0 || pos < kTrickMarginSeconds) return;
  bar_.showPlay();
  viewer_.rewind();
}

bool TransportControls::localHolds() const { return local_ && local_->holdsTitle(); }

void TransportControls::pauseClicked() {
  bar_.showPlay();
  if (localHolds()) {
    local_->pauseTitle();
    return;
  }
  viewer_.pausePlaying();
}

void TransportControls::playClicked() {
  bar_.showPause();
  if (localHolds()) {
    local_->resumeTitle();
    return;
  }
  viewer_.playPause();
}

void TransportControls::stopClicked() {
  if (localHolds()) {
    // As with a stream: a blank picture area offers nothing, the guide does.
    local_->endTitle();
    bar_.hideBar();
    guide_.showGuide();
    return;
  }
  stop_.run();
}

void TransportControls::liveClicked() {
  if (!viewer_.timeshiftAvailable()) return;
  bar_.showPause();
  viewer_.backToLive();
}

void TransportControls::timeshiftPositionChosen(int seconds) {
  if (!viewer_.timeshiftAvailable()) return;
  const int step = seconds - int(viewer_.storedPositionMs() / 1000);
  if (step == 0) return;
  bar_.showPause();
  viewer_.timeshiftStep(step);
}

void TransportControls::menuClicked() {
  if (guide_.isGuideVisible()) {
    guide_.hideGuide();
    return;
  }
  guide_.showGuide();
  if (viewer_.duration() <= 0) return;
  bar_.showBar(true);
  const bool buttons = transportAllowed();
  if (buttons) bar_.setSlashVisible(true);
  bar_.setButtonsVisible(buttons);
}

bool TransportControls::pictureKey(const QString& text, bool escape) {
  if (escape) {
    viewer_.normalScreen();
    return true;
  }
  if (text.size() != 1) return false;
  switch (text.at(0).unicode()) {
    case 'f':
    case 'F':
      viewer_.fastforward();
      return true;
    case 'r':
    case 'R':
      viewer_.rewind();
      return true;
    case 'p':
    case 'P':
      playClicked();
      return true;
    case 'S':
    case 'I':
      // Stopping brings the guide back, as the bar's stop does: a blank picture area offers nothing.
      stopClicked();
      return true;
    case ' ':
      pauseClicked();
      // A channel paused over its store keeps its picture.
      if (!localHolds() && !viewer_.timeshiftPaused()) window_.resetPictureArea();
      return true;
    case 'i':
      // Lower case only: the capital "I" stops.
      viewer_.setStatistics(!viewer_.statistics());
      return true;
    case '\r':  // Enter and Return
      return zapper_ && zapper_->enter();
    default: {
      const char16_t c = text.at(0).unicode();
      if (c >= u'0' && c <= u'9') return zapper_ && zapper_->digit(int(c - u'0'));
      return volume_ && volume_->key(text);  // lower-case "s" and every other key do nothing
    }
  }
}

bool TransportControls::pictureKeyCode(int key) {
  if (viewer_.timeshiftAvailable()) {
    switch (key) {
      case Qt::Key_Left:
        bar_.showPause();
        viewer_.timeshiftStep(-kTimeshiftStepSeconds);
        return true;
      case Qt::Key_Right:
        bar_.showPause();
        viewer_.timeshiftStep(kTimeshiftStepSeconds);
        return true;
      case Qt::Key_End:
        liveClicked();
        return true;
      default:
        break;
    }
  }
  if (!zapper_) return false;
  switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_Up:
      return zapper_->step(-1);
    case Qt::Key_PageDown:
    case Qt::Key_Down:
      return zapper_->step(1);
    default:
      return false;
  }
}

void TransportControls::pictureDoubleClicked() { viewer_.taggleFullScreen(); }

bool TransportControls::pictureResized() {
  window_.resetPictureArea();
  return viewer_.PlayerCurrentStatus() == h264Player::Status::Playing || viewer_.timeshiftPaused();
}
