// What the media library page must show: highlights, rows and the repeat text. The window draws it in
// its browser; tests record it.
#pragma once

#include <QString>

class PlaylistPage {
 public:
  virtual ~PlaylistPage() = default;

  // Button 0 play, 1 repeat, 2 exit; on draws the highlight, off removes it.
  virtual void highlightButton(int button, bool on) = 0;
  // Playlist entry by row, counted from 0.
  virtual void highlightEntry(int index, bool on) = 0;
  // Appends a row of one cell holding cellHtml.
  virtual void insertRow(const QString& cellHtml) = 0;
  virtual void deleteRow(int index) = 0;
  virtual void setRepeatText(const QString& text) = 0;
};
