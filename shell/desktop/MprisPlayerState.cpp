// Reads and compares the announced player properties.
#include "shell/desktop/MprisPlayerState.h"

#include <QDBusObjectPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

MprisPlayerState MprisPlayerState::read(const DesktopPlayback& playback, const QString& trackPath) {
  using State = DesktopPlayback::State;
  // A fresh state starts with trackPath kNoTrack, no title or channel, length 0 and volume 1.0.
  // Only a loaded playback overwrites the track fields, so an idle one always reports NoTrack.
  MprisPlayerState s;
  const State state = playback.state();
  s.status = statusText(state);
  const bool loaded = state != State::Idle;
  if (loaded) {
    const DesktopPlayback::Item item = playback.item();
    s.trackPath = trackPath;
    s.title = item.title;
    s.channel = item.channel;
    // Negative or unknown lengths become 0, which metadata then leaves out. For example, 90000 ms
    // becomes 90000000 µs.
    s.lengthUs = std::max<qint64>(playback.lengthMs(), 0) * 1000;
  }
  // A missing or non-finite volume keeps the default 1.0; any other value is clamped to the range
  // 0 to 1.
  if (const auto v = playback.volume(); v && std::isfinite(*v)) s.volume = std::clamp(*v, 0.0, 1.0);
  // Play and pause are offered for every loaded state, Stopped included; the adaptor's queued
  // guards decide whether a call does anything.
  s.canPlay = loaded;
  s.canPause = loaded;
  s.canGoNext = loaded && playback.canGoNext();
  s.canGoPrevious = loaded && playback.canGoPrevious();
  s.canSeek = loaded && playback.canSeek();
  return s;
}

QString MprisPlayerState::statusText(DesktopPlayback::State state) {
  switch (state) {
    case DesktopPlayback::State::Playing:
      return QStringLiteral("Playing");
    case DesktopPlayback::State::Paused:
      return QStringLiteral("Paused");
    // Idle and Stopped both read as "Stopped", since the announced status has only three values.
    case DesktopPlayback::State::Idle:
    case DesktopPlayback::State::Stopped:
      break;
  }
  return QStringLiteral("Stopped");
}

QVariantMap MprisPlayerState::metadata() const {
  QVariantMap m;
  // Widgets drop a player whose metadata has no track id, so even "nothing" has one.
  m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackPath)));
  if (!title.isEmpty()) m.insert(QStringLiteral("xesam:title"), title);
  if (!channel.isEmpty()) {
    m.insert(QStringLiteral("xesam:album"), channel);
    // Widgets show the artist under the title: a channel known only by its name would read twice.
    if (channel != title) m.insert(QStringLiteral("xesam:artist"), QStringList{channel});
  }
  if (lengthUs > 0) m.insert(QStringLiteral("mpris:length"), QVariant::fromValue<qlonglong>(lengthUs));
  return m;
}

QVariantMap MprisPlayerState::changedSince(const MprisPlayerState& before) const {
  QVariantMap changed;
  if (status != before.status) changed.insert(QStringLiteral("PlaybackStatus"), status);
  // A change in any of the four track fields resends the whole metadata map, because Metadata is a
  // single property. Volume is compared exactly, so even a tiny difference is announced.
  if (trackPath != before.trackPath || title != before.title || channel != before.channel ||
      lengthUs != before.lengthUs)
    changed.insert(QStringLiteral("Metadata"), metadata());
  if (volume != before.volume) changed.insert(QStringLiteral("Volume"), volume);
  if (canPlay != before.canPlay) changed.insert(QStringLiteral("CanPlay"), canPlay);
  if (canPause != before.canPause) changed.insert(QStringLiteral("CanPause"), canPause);
  if (canGoNext != before.canGoNext) changed.insert(QStringLiteral("CanGoNext"), canGoNext);
  if (canGoPrevious != before.canGoPrevious) changed.insert(QStringLiteral("CanGoPrevious"), canGoPrevious);
  if (canSeek != before.canSeek) changed.insert(QStringLiteral("CanSeek"), canSeek);
  return changed;
}
