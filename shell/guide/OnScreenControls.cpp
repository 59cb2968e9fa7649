// Playback as the main window's mouse logic and exit see it.
#include "shell/guide/OnScreenControls.h"

#include "shell/guide/PlayFlow.h"
#include "shell/local/PlayerAdaptor.h"
#include "shell/model/GuideView.h"
#include "shell/model/PlaybackWindow.h"
#include "shell/playback/ControlBarOffer.h"
#include "shell/playback/StreamPlayback.h"
#include "shell/session/ControlBarModel.h"

bool OnScreenControls::programmePlaying() const {
  // A paused stream (an on-demand title, or a live channel held in its timeshift store) keeps its
  // bar in sight: the play button is what the subscriber reaches for next.
  const PlaybackSnapshot now = playback_.snapshot();
  return (now.holdsProgramme && !now.paused) || local_.holdsTitle();
}

bool OnScreenControls::ppvConfirmationOpen() const { return flow_.step() == PlayFlow::Step::ConfirmingRental; }

bool OnScreenControls::mediaFullScreen() const {
  const MediaControl* control = local_.mediaPlayer();
  return control && control->fullScreen();
}

void OnScreenControls::leaveMediaFullScreen() {
  if (MediaControl* control = local_.mediaPlayer()) control->setFullScreen(false);
}

void OnScreenControls::showPlaybackControls() {
  const bool guideHidden = !guide_.isGuideVisible();
  const PlaybackSnapshot now = playback_.snapshot();
  if (now.holdsProgramme) {
    bar_.showBar(guideHidden);
    if (guideHidden) {
      const ControlBarOffer offer = controlBarOffer(now);
      bar_.setButtonsVisible(offer.transportButtons);
      if (offer.slash) bar_.setSlashVisible(true);
    }
  } else if (local_.holdsTitle() && guideHidden && !mediaFullScreen()) {
    // A title of the movie cache gets the bar too: pause, play on and stop under the subscriber's hand.
    const auto item = local_.currentPlayingMedia();
    bar_.setTitle(item ? item->mediaTitle : QString());
    bar_.showBar(true);
    bar_.setButtonsVisible(true);
  }
  if (local_.currentPlayingMedia() && !mediaFullScreen()) window_.setFullScreenButtonVisible(true);
}

void OnScreenControls::hidePlaybackControls() { bar_.hideBar(); }

void OnScreenControls::dropQuestions() { flow_.abandon(); }

void OnScreenControls::shutDown() {
  playback_.shutDown();
  local_.saveBookmark();
  if (cancelDownload_ && downloading_ && downloading_()) cancelDownload_();
}
