// The player properties a desktop widget keeps in step with: read from playback at one moment and
// compared with an earlier reading, so that only what changed is announced.
#pragma once

#include <QString>
#include <QVariantMap>

#include "shell/desktop/DesktopPlayback.h"

struct MprisPlayerState {
  // The track id of "nothing loaded", as the interface names it.
  static constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

  QString status;               // "Playing", "Paused" or "Stopped"
  QString trackPath = kNoTrack;  // the current track's object path
  QString title;
  QString channel;
  qint64 lengthUs = 0;  // 0 while unknown
  double volume = 1.0;
  bool canPlay = false;
  bool canPause = false;
  bool canGoNext = false;
  bool canGoPrevious = false;
  bool canSeek = false;

  // trackPath names the loaded item; it is ignored while nothing is loaded.
  static MprisPlayerState read(const DesktopPlayback& playback, const QString& trackPath);
  static QString statusText(DesktopPlayback::State state);

  // mpris:trackid always; xesam:title, the channel and mpris:length as far as known.
  QVariantMap metadata() const;
  // Property name -> new value of every announced property that differs from before.
  QVariantMap changedSince(const MprisPlayerState& before) const;
};
