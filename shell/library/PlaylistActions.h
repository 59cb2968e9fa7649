// What the media library asks of the rest of the shell: messages, the local player and the main window.
#pragma once

#include <QList>
#include <QString>

#include "shell/library/MediaInfo.h"

class PlaylistActions {
 public:
  virtual ~PlaylistActions() = default;

  virtual void showMessage(const QString& text) = 0;
  // Hands the titles to the local player, which plays them from the first.
  virtual void playList(const QList<MediaInfo>& titles) = 0;
  virtual void setPlayListRepeat(bool repeat) = 0;
  // Shows the main window with the focus and hides the library.
  virtual void leaveLibrary() = 0;
};
