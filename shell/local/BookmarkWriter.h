// Keeps the playing title's bookmark: every few seconds while it plays, on pause, and before it stops or goes.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "shell/local/MediaControl.h"

class BookmarkWriter : public QObject {
  Q_OBJECT
 public:
  // Often enough that a crash loses little, seldom enough that the disk does not notice.
  static constexpr int kPeriodMs = 5000;

  explicit BookmarkWriter(QObject* parent = nullptr);

  void setControl(MediaControl* control);
  // The file of the movie cache whose bookmark is kept; empty when the media gets none.
  void setTarget(const QString& mediaFile);
  QString target() const { return target_; }

  // Writes the position now when the target is open in the control (playing or paused). A position
  // under one second leaves nothing to resume, so the bookmark is deleted instead. False when
  // nothing was written.
  bool save();

 private:
  void onPlayState(MediaControl::PlayState state);
  bool saveIfMoved();

  QPointer<MediaControl> control_;
  QString target_;
  qint64 lastWritten_ = -1;
  QTimer periodic_;
};
