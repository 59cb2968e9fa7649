// Playback as the main window's mouse logic and exit see it.
#include "shell/guide/OnScreenControls.h"

#include "shell/guide/PlayFlow.h"
#include "shell/guide/h264Player.h"
#include "shell/guide/local/PlayerAdaptor.h"
#include "shell/guide/model/GuideState.h"
#include "shell/guide/model/GuideView.h"
#include "shell/guide/model/PlaybackWindow.h"
#include "shell/session/ControlBarModel.h"

bool OnScreenControls::programmePlaying() const {
  return viewer_.PlayerCurrentStatus() == h264Player::Status::Playing || viewer_.timeshiftPaused() ||
         local_.holdsTitle();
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
  if (viewer_.PlayerCurrentStatus() == h264Player::Status::Playing || viewer_.timeshiftPaused()) {
    bar_.showBar(guideHidden);
    if (guideHidden) {
      const bool transport = state_.transportShown();
      // A live channel kept in the timeshift store has pause, play on and winding too.
      bar_.setButtonsVisible(transport || (viewer_.timeshiftAvailable() && !state_.ad_playing));
      if (transport) bar_.setSlashVisible(true);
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

void OnScreenControls::shutDown() {
  viewer_.unloadContent();
  local_.saveBookmark();
  if (cancelDownload_ && isDownloadingMedia()) cancelDownload_();
}
