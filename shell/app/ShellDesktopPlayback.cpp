// The shell's playback as the desktop sees it.
#include "shell/app/ShellDesktopPlayback.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "shell/guide/ChannelZapper.h"
#include "shell/guide/StreamPlayback.h"
#include "shell/guide/VolumeControl.h"
#include "shell/guide/local/MediaControl.h"
#include "shell/guide/local/PlayerAdaptor.h"
#include "winmsg/Messages.h"

ShellDesktopPlayback::ShellDesktopPlayback(Parts parts, QObject* parent) : DesktopPlayback(parent), p_(std::move(parts)) {
  connect(&p_.playback.viewer(), &h264Player::statusChanged, this, &DesktopPlayback::changed);
  // The length and the live-or-not of a programme come with its duration notice.
  connect(&p_.playback.viewer(), &h264Player::notification, this, [this](quint64 message) {
    if (message == winmsg::WM_VIEWER_DURATION) emit changed();
  });
  connect(&p_.local, &MediaControl::playStateChanged, this, &DesktopPlayback::changed);
  connect(&p_.playback.viewer(), &h264Player::timeshiftAvailabilityChanged, this, &DesktopPlayback::changed);
}

bool ShellDesktopPlayback::canSeek() const { return viewerHolds() && p_.playback.viewer().timeshiftAvailable(); }

void ShellDesktopPlayback::seekBy(qint64 offsetMs) {
  if (!canSeek()) return;
  const qint64 seconds = offsetMs / 1000;
  if (seconds != 0) p_.playback.viewer().timeshiftStep(int(std::clamp<qint64>(seconds, -86400, 86400)));
}

bool ShellDesktopPlayback::viewerHolds() const { return p_.playback.holdsProgramme(); }

DesktopPlayback::State ShellDesktopPlayback::localState() const {
  switch (p_.local.playState()) {
    case MediaControl::PlayState::Playing:
    case MediaControl::PlayState::Buffering:
      return State::Playing;
    case MediaControl::PlayState::Paused:
      return State::Paused;
    case MediaControl::PlayState::Stopped:
    case MediaControl::PlayState::MediaEnded:
      return p_.local.URL().isEmpty() ? State::Idle : State::Stopped;
    case MediaControl::PlayState::Undefined:
      break;
  }
  return State::Idle;
}

DesktopPlayback::State ShellDesktopPlayback::state() const {
  if (viewerHolds())
    return p_.playback.viewer().PlayerCurrentStatus() == h264Player::Status::Playing ? State::Playing : State::Paused;
  return localState();
}

QString ShellDesktopPlayback::title() const {
  if (viewerHolds()) return p_.playback.state().video_name.isEmpty() ? p_.playback.playing().mediaTitle : p_.playback.state().video_name;
  if (localState() == State::Idle) return {};
  if (const auto item = p_.localPlayer.currentPlayingMedia(); item && !item->mediaTitle.isEmpty()) return item->mediaTitle;
  return QFileInfo(QUrl::fromUserInput(p_.local.URL()).path()).completeBaseName();
}

qint64 ShellDesktopPlayback::lengthMs() const {
  if (canSeek()) return p_.playback.viewer().storedSpanMs();
  if (viewerHolds()) return std::max<qint64>(0, p_.playback.viewer().duration()) * 1000;
  return localState() == State::Idle ? 0 : qint64(p_.local.duration() * 1000);
}

qint64 ShellDesktopPlayback::positionMs() const {
  if (canSeek()) return p_.playback.viewer().storedPositionMs();
  if (viewerHolds()) return p_.playback.viewer().currentPosition() * 1000;
  return localState() == State::Idle ? 0 : qint64(p_.local.currentPosition() * 1000);
}

bool ShellDesktopPlayback::canGoNext() const { return p_.zapper.canStep(); }

std::optional<double> ShellDesktopPlayback::volume() const {
  return p_.volume.muted() ? 0.0 : p_.volume.level() / 100.0;
}

void ShellDesktopPlayback::play() {
  if (viewerHolds()) {
    if (p_.playback.viewer().PlayerCurrentStatus() == h264Player::Status::Paused) p_.playback.transport().playClicked();
  } else if (localState() != State::Idle) {
    p_.local.play();
  }
}

void ShellDesktopPlayback::pause() {
  if (viewerHolds()) {
    if (p_.playback.viewer().PlayerCurrentStatus() == h264Player::Status::Playing) p_.playback.transport().pauseClicked();
  } else if (localState() == State::Playing) {
    p_.local.pause();
  }
}

void ShellDesktopPlayback::playPause() {
  if (state() == State::Playing) pause();
  else play();
}

void ShellDesktopPlayback::stop() {
  if (viewerHolds()) p_.playback.transport().stopClicked();
  else if (localState() != State::Idle) p_.localPlayer.stopPlaying();
}

void ShellDesktopPlayback::next() {
  if (canGoNext()) p_.zapper.step(1);
}

void ShellDesktopPlayback::previous() {
  if (canGoNext()) p_.zapper.step(-1);
}

void ShellDesktopPlayback::setVolume(double volume) {
  const int wanted = int(std::lround(volume * 100));
  if (p_.volume.muted() && wanted > 0) p_.volume.toggleMute();
  p_.volume.change(wanted - p_.volume.level());
  emit changed();
}

void ShellDesktopPlayback::raise() {
  if (p_.raise) p_.raise();
}

void ShellDesktopPlayback::quit() {
  if (p_.quit) p_.quit();
}
