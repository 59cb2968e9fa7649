// The shell's playback as the desktop sees it.
#include "shell/app/ShellDesktopPlayback.h"

#include <algorithm>
#include <cmath>

#include "shell/app/NowPlaying.h"
#include "shell/guide/ChannelZapper.h"
#include "shell/guide/TransportControls.h"
#include "shell/guide/VolumeControl.h"
#include "shell/local/MediaControl.h"
#include "shell/local/PlayerAdaptor.h"
#include "shell/playback/StreamPlayback.h"

// Both players' notices lead to followStream, so the desktop's figures are rebuilt whichever
// player moved; the stream's jumps are passed on after that rebuild, already in milliseconds.
ShellDesktopPlayback::ShellDesktopPlayback(Parts parts, QObject* parent) : DesktopPlayback(parent), p_(std::move(parts)) {
  connect(&p_.playback, &StreamPlayback::changed, this, &ShellDesktopPlayback::followStream);
  connect(&p_.playback, &StreamPlayback::jumped, this, [this](qint64 positionMs) {
    followStream();
    emit jumped(positionMs);
  });
  connect(&p_.local, &MediaControl::playStateChanged, this, &ShellDesktopPlayback::followStream);
  // The local player reports its jump in seconds, passed on in milliseconds, e.g. 12.5 becomes
  // 12500.
  connect(&p_.local, &MediaControl::positionJumped, this, [this](double seconds) {
    if (viewerHolds()) return;  // the local player's place is not what the desktop sees then
    followStream();
    emit jumped(qint64(seconds * 1000));
  });
}

void ShellDesktopPlayback::followStream() {
  // The stream's notices come every second; the desktop hears of what it shows (a store's growing
  // span is read with the position, when asked).
  const PlaybackSnapshot stream = p_.playback.snapshot();
  const bool store = stream.holdsProgramme && stream.timeshift.available;
  // During a store the length field is fixed at 0, so a timeshift span that grows every second
  // does not make each notice differ from announced_; only a change in state, item, seekability,
  // channel stepping or a fixed length emits changed.
  const Announced now{state(stream), item(stream), canSeek(stream), canGoNext(), store ? 0 : lengthMs(stream)};
  if (now == announced_) return;
  announced_ = now;
  emit changed();
}

bool ShellDesktopPlayback::canSeek() const { return canSeek(p_.playback.snapshot()); }

// While the viewer holds a programme, only its timeshift store makes it seekable; otherwise the
// local player decides.
bool ShellDesktopPlayback::canSeek(const PlaybackSnapshot& stream) const {
  if (stream.holdsProgramme) return stream.timeshift.available;
  return localSeekable();
}

bool ShellDesktopPlayback::localSeekable() const {
  const State local = localState();
  // A duration of 0 means no known length, and such a title is not wound.
  return (local == State::Playing || local == State::Paused) && p_.local.duration() > 0;
}

void ShellDesktopPlayback::seekBy(qint64 offsetMs) {
  if (viewerHolds()) {
    if (!p_.playback.snapshot().timeshift.available) return;
    // Integer division truncates toward zero: -1500 ms steps back 1 second, and 800 ms gives 0,
    // which does nothing; the step is bounded to a day either way.
    const qint64 seconds = offsetMs / 1000;
    if (seconds != 0) p_.playback.step(int(std::clamp<qint64>(seconds, -86400, 86400)));
    return;
  }
  if (!localSeekable()) return;
  const double length = p_.local.duration();
  // Positions are in seconds and kept within the title, e.g. at 50 of 60 seconds an offset of
  // 30000 lands on 60.
  p_.local.setCurrentPosition(std::clamp(p_.local.currentPosition() + double(offsetMs) / 1000.0, 0.0, length));
}

bool ShellDesktopPlayback::viewerHolds() const { return p_.playback.snapshot().holdsProgramme; }

DesktopPlayback::State ShellDesktopPlayback::localState() const {
  switch (p_.local.playState()) {
    case MediaControl::PlayState::Playing:
    case MediaControl::PlayState::Buffering:
      return State::Playing;
    case MediaControl::PlayState::Paused:
      return State::Paused;
    case MediaControl::PlayState::Stopped:
    case MediaControl::PlayState::MediaEnded:
      // A stopped or finished player with a URL still set counts as Stopped; with none, as Idle,
      // which hides the item and zeroes length and position.
      return p_.local.URL().isEmpty() ? State::Idle : State::Stopped;
    case MediaControl::PlayState::Undefined:
      break;
  }
  return State::Idle;
}

DesktopPlayback::State ShellDesktopPlayback::state() const { return state(p_.playback.snapshot()); }

DesktopPlayback::State ShellDesktopPlayback::state(const PlaybackSnapshot& stream) const {
  if (stream.holdsProgramme) return stream.paused ? State::Paused : State::Playing;
  return localState();
}

DesktopPlayback::Item ShellDesktopPlayback::item() const { return item(p_.playback.snapshot()); }

DesktopPlayback::Item ShellDesktopPlayback::item(const PlaybackSnapshot& stream) const {
  if (stream.holdsProgramme) return NowPlaying::ofStream(stream);
  if (localState() == State::Idle) return {};
  return NowPlaying::ofLocalTitle(p_.localPlayer.currentPlayingMedia(), p_.local.URL());
}

qint64 ShellDesktopPlayback::lengthMs() const { return lengthMs(p_.playback.snapshot()); }

qint64 ShellDesktopPlayback::lengthMs(const PlaybackSnapshot& stream) const {
  if (stream.holdsProgramme && stream.timeshift.available) return stream.timeshift.spanMs;
  // A negative programme length is reported as 0.
  if (stream.holdsProgramme) return std::max<qint64>(0, stream.lengthSeconds) * 1000;
  return localState() == State::Idle ? 0 : qint64(p_.local.duration() * 1000);
}

qint64 ShellDesktopPlayback::positionMs() const {
  const PlaybackSnapshot now = p_.playback.snapshot();
  if (now.holdsProgramme && now.timeshift.available) return now.timeshift.positionMs;
  if (now.holdsProgramme) return now.positionSeconds * 1000;
  return localState() == State::Idle ? 0 : qint64(p_.local.currentPosition() * 1000);
}

bool ShellDesktopPlayback::canGoNext() const { return p_.zapper.canStep(); }

std::optional<double> ShellDesktopPlayback::volume() const {
  // Muted reads as silence; otherwise the level is divided by 100, so 75 becomes 0.75.
  return p_.volume.muted() ? 0.0 : p_.volume.level() / 100.0;
}

void ShellDesktopPlayback::play() {
  // Play only resumes a paused stream, and the local player is only asked when it has a title.
  if (viewerHolds()) {
    if (p_.playback.snapshot().paused) p_.transport.playClicked();
  } else if (localState() != State::Idle) {
    p_.local.play();
  }
}

void ShellDesktopPlayback::pause() {
  if (viewerHolds()) {
    if (!p_.playback.snapshot().paused) p_.transport.pauseClicked();
  } else if (localState() == State::Playing) {
    p_.local.pause();
  }
}

void ShellDesktopPlayback::playPause() {
  if (state() == State::Playing) pause();
  else play();
}

void ShellDesktopPlayback::stop() {
  if (viewerHolds()) p_.transport.stopClicked();
  else if (localState() != State::Idle) p_.localPlayer.stopPlaying();
}

// Next and previous share one test, since the zapper steps either way on the same list.
void ShellDesktopPlayback::next() {
  if (canGoNext()) p_.zapper.step(1);
}

void ShellDesktopPlayback::previous() {
  if (canGoNext()) p_.zapper.step(-1);
}

void ShellDesktopPlayback::setVolume(double volume) {
  // Rounded to a whole level, e.g. 0.655 gives 66; from a level of 40 the change asked is +26, and
  // a mute is lifted only for a level above 0.
  const int wanted = int(std::lround(volume * 100));
  if (p_.volume.muted() && wanted > 0) p_.volume.toggleMute();
  p_.volume.change(wanted - p_.volume.level());
  // Volume is not among the fields followStream compares, so the change is announced here.
  emit changed();
}

void ShellDesktopPlayback::raise() {
  // Raise and quit are optional callbacks; without one the call does nothing.
  if (p_.raise) p_.raise();
}

void ShellDesktopPlayback::quit() {
  if (p_.quit) p_.quit();
}
