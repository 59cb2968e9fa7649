// What the control bar offers for what plays: one function of the playback snapshot. The bar's
// window, the on-screen controls and the notifications show what it returns and decide nothing.
#pragma once

#include <QString>

#include <optional>

#include "shell/playback/PlaybackSnapshot.h"

struct ControlBarOffer {
  // Rewind, play or pause, fast forward (stop and the menu button are always there).
  bool transportButtons = false;
  // The elapsed time and the slash with the total after it.
  bool times = false;
  bool slash = false;
  // The running stream's clock ("0:12.05" of "1:45.00") once its viewer has reported a length.
  // Before that (a new viewer starting, a reconnect, the gap between a title and its advertisement)
  // there is nothing to say: the bar keeps what it shows, blank after a stop or the last times.
  std::optional<QString> elapsed;
  std::optional<QString> total;
  // What is left of it, for the advertisement's countdown; -1 while no length is known.
  qint64 secondsLeft = -1;
  // A live channel kept in the store: the slider, "-2:35" behind live and the Live button (which
  // has nothing to do at the live point).
  bool timeshift = false;
  QString behindLive;
  int storedSpanSeconds = 0;
  int storedPositionSeconds = 0;
  bool atLive = true;
  // The Rec button (a live channel plays), and "REC 0:20" while it records.
  bool recordButton = false;
  bool recording = false;
  QString recordingMark;
  // "Advertisement" and its own countdown in place of the title's times.
  bool advertisement = false;

  bool operator==(const ControlBarOffer&) const = default;
};

ControlBarOffer controlBarOffer(const PlaybackSnapshot& playing);
