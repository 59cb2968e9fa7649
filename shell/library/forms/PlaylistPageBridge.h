// The object the media library page talks to: where the pointer rests and what was clicked.
#pragma once

#include <QObject>

class PlaylistPageBridge : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The script the window puts into the page, beside the channel's own library.
  static QString pageScript();

 public slots:
  // section 0 = the buttons (0 play, 1 repeat, 2 exit), 1 = the playlist rows.
  void pointAt(int section, int index) { emit pointed(section, index); }
  void activate(int section, int index) { emit activated(section, index); }
  void ready() { emit connected(); }

 signals:
  void pointed(int section, int index);
  void activated(int section, int index);
  void connected();
};
