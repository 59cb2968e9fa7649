// The one owner of what the viewer plays.
#include "shell/guide/StreamPlayback.h"

StreamPlayback::StreamPlayback(Parts parts, Options options, QObject* parent)
    : QObject(parent),
      viewer_(parts.process, parts.window),
      ads_(state_, viewer_, parts.bar, std::move(parts.localPlayerHasItem)),
      stop_(viewer_, parts.bar, ads_.timer(), state_, parts.window, parts.guide),
      notifications_(viewer_, state_, parts.bar, ads_, stop_, parts.messages),
      reconnect_(viewer_, state_, parts.window, options.reconnect),
      recovery_(viewer_, state_, parts.messages, options.bitrateQuietMs),
      transport_(viewer_, parts.bar, parts.guide, state_, stop_, parts.window) {
  if (!options.viewerProgram.isEmpty()) viewer_.setViewerProgram(options.viewerProgram);
  viewer_.setRegionToShown(options.pictureWindow);
  connect(&viewer_, &h264Player::notification, &notifications_, &ViewerNotifications::handle);
  connect(&viewer_, &h264Player::viewerLost, &notifications_, &ViewerNotifications::viewerLost);
  notifications_.setReconnect(&reconnect_);
  recovery_.setEnabled(options.bitrateBackUp);
  notifications_.setBitrateRecovery(&recovery_);
}

bool StreamPlayback::liveChannelPlaying() const {
  // Paused over its timeshift store a channel still takes the channel keys (which discard the store).
  return (viewer_.PlayerCurrentStatus() == h264Player::Status::Playing || viewer_.timeshiftPaused()) &&
         state_.playing.isLiveChannel();
}

bool StreamPlayback::holdsProgramme() const {
  const h264Player::Status s = viewer_.PlayerCurrentStatus();
  return s == h264Player::Status::Playing || s == h264Player::Status::Paused;
}

void StreamPlayback::yieldToLocalPlayer() {
  if (holdsProgramme()) {
    stop_.endProgramme();
    return;
  }
  state_.playing = {};  // stopped already (the play flow stops it before a web stream)
}
