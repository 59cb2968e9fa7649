// The main window as the playback cores see it: the picture area, the on-screen buttons and focus.
#pragma once

class QString;

class PlaybackWindow {
 public:
  virtual ~PlaybackWindow() = default;
  // Back to the picture area's resting colour (red 1, green 2, blue 1) so no old picture lingers.
  virtual void resetPictureArea() = 0;
  // The picture area covers the main window; fullScreen only marks the mode.
  virtual void layOutPictureArea(bool fullScreen) = 0;
  // The menu button window and the exit button come back after playback ends.
  virtual void showMenuAndExitButtons() = 0;
  virtual void setFullScreenButtonVisible(bool visible) = 0;
  virtual void focusMainWindow() = 0;
  // A line of text in the middle of the picture area while no viewer draws there; empty takes it away.
  virtual void showPictureNote(const QString& text) = 0;
  // Pausing keeps the picture the viewer drew (held true, before the viewer ends) until a viewer
  // draws again or playback stops (held false).
  virtual void holdPicture(bool /*held*/) {}
  // The same for a viewer that another replaces at once: the picture is kept without a pause mark.
  virtual void keepPictureUntilNext() {}
};
