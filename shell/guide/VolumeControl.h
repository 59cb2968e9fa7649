// The subscriber's sound level and mute, for the stream viewer and the local player alike: changed
// by keys and the mouse wheel over the picture, kept in the user's settings between runs.
#pragma once

#include <QString>

class MediaControl;
class VolumeSettings;
class h264Player;

class VolumeControl {
 public:
  // One key press or wheel notch moves the level this much.
  static constexpr int kStep = 5;

  // Gives both players the saved level and mute at once, without showing it.
  VolumeControl(VolumeSettings& settings, h264Player& viewer, MediaControl* local);

  // "+", "=" louder, "-" quieter, "m" mute and unmute; true when the key was one of these.
  bool key(const QString& text);
  // Wheel notches over the picture (positive away from the user: louder).
  void wheel(int notches);
  // Moves the level by delta (clamped to 0..100); a change of level also ends a mute, so the
  // subscriber hears what was chosen.
  void change(int delta);
  void toggleMute();

  int level() const;
  bool muted() const;

 private:
  void apply(bool show);

  VolumeSettings& settings_;
  h264Player& viewer_;
  MediaControl* local_;
};
