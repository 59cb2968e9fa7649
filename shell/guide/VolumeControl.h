// The subscriber's sound level and mute, for the stream viewer and the local player alike: changed
// by keys and the mouse wheel over the picture, kept in the user's settings between runs.
#pragma once

#include <QString>

#include <functional>

class MediaControl;
class VolumeSettings;

class VolumeControl {
 public:
  // One key press or wheel notch moves the level this much.
  static constexpr int kStep = 5;

  // How the stream viewer is given the sound (show: on its picture).
  using StreamSound = std::function<void(int level, bool muted, bool show)>;

  // Gives both players the saved level and mute at once, without showing it.
  VolumeControl(VolumeSettings& settings, StreamSound streamSound, MediaControl* local);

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
  StreamSound streamSound_;
  MediaControl* local_;
};
