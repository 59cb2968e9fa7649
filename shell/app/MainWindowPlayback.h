// The main window as the playback cores see it: the session floor's window knows nothing of the
// guide's interfaces, so the shell hands the cores' calls on to it here.
#pragma once

#include "shell/model/PlaybackWindow.h"
#include "shell/session/forms/mainPlayer.h"

class MainWindowPlayback : public PlaybackWindow {
 public:
  explicit MainWindowPlayback(mainPlayer& window) : w_(window) {}

  void resetPictureArea() override { w_.resetPictureArea(); }
  void layOutPictureArea(bool fullScreen) override { w_.layOutPictureArea(fullScreen); }
  void showMenuAndExitButtons() override { w_.showMenuAndExitButtons(); }
  void setFullScreenButtonVisible(bool visible) override { w_.setFullScreenButtonVisible(visible); }
  void focusMainWindow() override { w_.focusMainWindow(); }
  void showPictureNote(const QString& text) override { w_.showPictureNote(text); }
  void holdPicture(bool held) override { w_.holdPicture(held); }
  void keepPictureUntilNext() override { w_.holdPicture(true, false); }

 private:
  mainPlayer& w_;
};
