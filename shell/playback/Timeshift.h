// A live channel kept in the viewer's timeshift store, as the shell handles it: its figures, its
// keys (Left and Right step, End goes back to live) and the place chosen on the bar's slider.
#pragma once

#include <functional>

#include "shell/playback/PlaybackSnapshot.h"

class h264Player;

class Timeshift {
 public:
  // Left and Right step this far within the store.
  static constexpr int kStepSeconds = 10;

  explicit Timeshift(h264Player& viewer) : viewer_(viewer) {}

  // Each jump asked of the viewer: where in the store (milliseconds from its oldest part) it lands.
  std::function<void(qint64 positionMs)> landed;

  // The running viewer keeps its channel in the store (it said so).
  bool available() const;
  PlaybackSnapshot::Timeshift figures() const;

  // A step within the store (negative: back); it plays on from where it lands.
  void step(int seconds);
  void backToLive();
  // A place of the stored stretch (seconds from its oldest part), as the slider chose it; false when
  // there is no store or the picture is there already.
  bool seekTo(int secondsFromOldest);
  // Left, Right and End over the picture (Qt key codes); true when the key did something.
  bool key(int qtKey);

 private:
  // The viewer takes the jump in its own time: the landing is told as the store's figures put it.
  void tellLanding(qint64 positionMs, const PlaybackSnapshot::Timeshift& before) const;

  h264Player& viewer_;
};
