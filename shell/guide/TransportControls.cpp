// What the control bar's buttons, the menu button and the keys of the picture area do to playback.
#include "shell/guide/TransportControls.h"

#include "shell/guide/ChannelZapper.h"
#include "shell/guide/VolumeControl.h"
#include "shell/model/GuideView.h"
#include "shell/model/LocalPlayback.h"
#include "shell/model/PlaybackWindow.h"
#include "shell/playback/ControlBarOffer.h"
#include "shell/playback/StreamPlayback.h"
#include "shell/session/ControlBarModel.h"

TransportControls::TransportControls(StreamPlayback& playback, ControlBarModel& bar, GuideView& guide,
                                     PlaybackWindow& window, QObject* parent)
    : QObject(parent), playback_(playback), bar_(bar), guide_(guide), window_(window) {}

// Without a timeshift store, fast forward is refused at position 0 or when fewer than
// kTrickMarginSeconds remain: for a 3600 s title at 3590 s, 3600 - 3590 = 10 < 20, so nothing
// happens. With a store, there is no check.
void TransportControls::fastForwardClicked() {
  const PlaybackSnapshot now = playback_.snapshot();
  if (!now.timeshift.available) {
    const qint64 pos = now.positionSeconds;
    if (pos == 0 || now.lengthSeconds - pos < kTrickMarginSeconds) return;
  }
  bar_.showPlay();
  playback_.fastForward();
}

// Without a timeshift store, rewind is refused at position 0 or inside the first
// kTrickMarginSeconds: at 15 s, 15 < 20 and nothing happens.
void TransportControls::rewindClicked() {
  const PlaybackSnapshot now = playback_.snapshot();
  if (!now.timeshift.available) {
    const qint64 pos = now.positionSeconds;
    if (pos == 0 || pos < kTrickMarginSeconds) return;
  }
  bar_.showPlay();
  playback_.rewind();
}

// False when no local player was set, so every button then goes to the stream.
bool TransportControls::localHolds() const { return local_ && local_->holdsTitle(); }

// The local player is asked first; the stream is paused only when the local player holds no title.
void TransportControls::pauseClicked() {
  bar_.showPlay();
  if (localHolds()) {
    local_->pauseTitle();
    return;
  }
  playback_.pause();
}

void TransportControls::playClicked() {
  bar_.showPause();
  if (localHolds()) {
    local_->resumeTitle();
    return;
  }
  playback_.resume();
}

// A local title ends here with the bar hidden and the guide shown; a stream's stop is left to the
// playback.
void TransportControls::stopClicked() {
  if (localHolds()) {
    // As with a stream: a blank picture area offers nothing, the guide does.
    local_->endTitle();
    bar_.hideBar();
    guide_.showGuide();
    return;
  }
  playback_.stop();
}

void TransportControls::liveClicked() {
  if (!playback_.snapshot().timeshift.available) return;
  bar_.showPause();
  playback_.backToLive();
}

void TransportControls::timeshiftPositionChosen(int seconds) {
  if (playback_.seekInStore(seconds)) bar_.showPause();
}

// Menu toggles the guide. When it shows the guide over a title of known length, the bar appears,
// and the transport buttons follow controlBarOffer. The slash is only ever set visible here, never
// hidden.
void TransportControls::menuClicked() {
  if (guide_.isGuideVisible()) {
    guide_.hideGuide();
    return;
  }
  guide_.showGuide();
  const PlaybackSnapshot now = playback_.snapshot();
  // A length of zero or less (nothing playing, or length unknown) leaves the bar as it was.
  if (now.lengthSeconds <= 0) return;
  bar_.showBar(true);
  const bool buttons = controlBarOffer(now).transportButtons;
  if (buttons) bar_.setSlashVisible(true);
  bar_.setButtonsVisible(buttons);
}

bool TransportControls::pictureKey(const QString& text, bool escape) {
  if (escape) {
    playback_.leaveFullScreen();
    return true;
  }
  // Empty or multi-character text is not a key this method handles.
  if (text.size() != 1) return false;
  switch (text.at(0).unicode()) {
    case 'f':
    case 'F':
      playback_.fastForward();
      return true;
    case 'r':
    case 'R':
      playback_.rewind();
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
      // The picture area is reset only for a stream whose picture is not on screen after the
      // pause.
      pauseClicked();
      // A channel paused over its store keeps its picture.
      if (!localHolds() && !playback_.snapshot().onScreen) window_.resetPictureArea();
      return true;
    case 'i':
      // Lower case only: the capital "I" stops.
      playback_.toggleStatistics();
      return true;
    case '\r':  // Enter and Return
      return zapper_ && zapper_->enter();
    default: {
      const char16_t c = text.at(0).unicode();
      // Digits 0 to 9 go to the zapper as numbers; they do nothing without one.
      if (c >= u'0' && c <= u'9') return zapper_ && zapper_->digit(int(c - u'0'));
      return volume_ && volume_->key(text);  // lower-case "s" and every other key do nothing
    }
  }
}

bool TransportControls::pictureKeyCode(int key) {
  // Keys the timeshift store takes come before the channel keys; on success the bar shows pause.
  if (playback_.timeshiftKey(key)) {
    bar_.showPause();
    return true;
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

void TransportControls::pictureDoubleClicked() { playback_.toggleFullScreen(); }

// The picture area is reset first; the result is the playback's answer.
bool TransportControls::pictureResized() {
  window_.resetPictureArea();
  return playback_.pictureResized();
}
