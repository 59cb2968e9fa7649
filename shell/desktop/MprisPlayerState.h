// The player properties a desktop widget keeps in step with: read from playback at one moment and
// compared with an earlier reading, so that only what changed is announced.
#pragma once

#include <QString>
#include <QVariantMap>

#include "shell/desktop/DesktopPlayback.h"

struct MprisPlayerState {
  QString status;     // "Playing", "Paused" or "Stopped"
  QString trackPath;  // the current track's object path; empty when nothing is loaded
  QString title;
  qint64 lengthUs = 0;  // 0 while unknown
  double volume = 1.0;
  bool canPlay = false;
  bool canPause = false;
  bool canGoNext = false;
  bool canGoPrevious = false;
  bool canSeek = false;

  // trackPath names the loaded title; it is ignored while nothing is loaded.
  static MprisPlayerState read(const DesktopPlayback& playback, const QString& trackPath);
  static QString statusText(DesktopPlayback::State state);

  // mpris:trackid, xesam:title and mpris:length as far as known; empty without a track.
  QVariantMap metadata() const;
  // Property name -> new value of every announced property that differs from before.
  QVariantMap changedSince(const MprisPlayerState& before) const;
};
