// The main window's reactions to the local media control, its clip and error time-outs and the full-screen button.
#include "shell/local/LocalPlaybackEvents.h"

#include "shell/local/Bookmark.h"
#include "shell/local/CachePath.h"
#include "shell/local/PlayerAdaptor.h"
#include "shell/model/ShellMessages.h"
#include "shell/session/CTimeout.h"

// Holds references only; the control, adaptor, messages and both time-outs are neither owned nor
// copied, which is why the header asks them to outlive this object.
LocalPlaybackEvents::LocalPlaybackEvents(MediaControl& control, PlayerAdaptor& adaptor, ShellMessages& messages,
                                         CTimeout& mediaClipTimer, CTimeout& terminateWmpError, QObject* parent)
    : QObject(parent),
      control_(control),
      adaptor_(adaptor),
      messages_(messages),
      mediaClipTimer_(mediaClipTimer),
      terminateWmpError_(terminateWmpError) {
  connect(&control_, &MediaControl::playStateChanged, this, &LocalPlaybackEvents::onPlayState);
  connect(&control_, &MediaControl::mediaError, this, &LocalPlaybackEvents::onMediaError);
  connect(&mediaClipTimer_, &CTimeout::TimeOut, this, &LocalPlaybackEvents::onClipTimer);
  connect(&terminateWmpError_, &CTimeout::TimeOut, this, &LocalPlaybackEvents::onTerminateWmpError);
}

void LocalPlaybackEvents::onPlayState(MediaControl::PlayState state) {
  using S = MediaControl::PlayState;
  switch (state) {
    case S::Stopped:
    case S::Paused:
      mediaClipTimer_.StopTimer();
      break;
    case S::Playing:
      // Each playing start arms the clip time-out, whose expiry runs the preview test in
      // onClipTimer; stopping, pausing and the end disarm it.
      mediaClipTimer_.StartTimer();
      // A media that plays again after an error is no longer the one to pause.
      terminateWmpError_.StopTimer();
      // Drops the locked message that Buffering or a media error put up, so playing clears either.
      messages_.releaseLockedMessage();
      break;
    case S::Buffering:
      messages_.showLockedMessage(QString::fromLatin1(kBufferingText));
      break;
    case S::MediaEnded:
      mediaClipTimer_.StopTimer();
      // On a playlist with another entry due, nextItemInPlaylist has armed the pause before it and
      // the title is not over, so titleEnded is skipped; a playlist that ends without repeat falls
      // through and leaves bookmarks alone.
      if (adaptor_.isOnPlayList()) {
        if (adaptor_.nextItemInPlaylist()) break;
      } else if (CachePath::isInCache(control_.URL(), adaptor_.mediaPath())) {
        // Watched to the end: nothing left to resume. A bookmark that cannot go stays, silently.
        Bookmark::remove(control_.URL());
      }
      // titleEnded may be unset; calling an empty std::function would throw
      // std::bad_function_call.
      if (titleEnded) titleEnded();
      break;
    default:
      break;
  }
}

// The error text stays locked until the media plays again or the error time-out expires, whichever
// comes first.
void LocalPlaybackEvents::onMediaError() {
  messages_.showLockedMessage(QString::fromLatin1(kErrorText));
  terminateWmpError_.StartTimer();
}

void LocalPlaybackEvents::onTerminateWmpError() {
  // Stopped first so the time-out does not expire again for the same error; then the message goes
  // and the media rests paused.
  terminateWmpError_.StopTimer();
  messages_.releaseLockedMessage();
  adaptor_.justPause();
}

void LocalPlaybackEvents::onClipTimer() {
  // The owner may replace previewTimeout with an empty function; then a clip tick does nothing, as
  // when the test answers false.
  if (!previewTimeout || !previewTimeout()) return;
  adaptor_.justPause();
  messages_.showMessage(QString::fromLatin1(kPreviewText));
}

void LocalPlaybackEvents::fullScreenClicked() {
  // Paused, buffering, stopped or ended media ignore the button.
  if (control_.playState() == MediaControl::PlayState::Playing) control_.setFullScreen(true);
}
