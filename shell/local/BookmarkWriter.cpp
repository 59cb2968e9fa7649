// Keeps the playing title's bookmark: every few seconds while it plays, on pause, and before it stops or goes.
#include "shell/local/BookmarkWriter.h"

#include <QFileInfo>

#include <cmath>

#include "shell/local/Bookmark.h"

BookmarkWriter::BookmarkWriter(QObject* parent) : QObject(parent) {
  periodic_.setInterval(kPeriodMs);
  connect(&periodic_, &QTimer::timeout, this, &BookmarkWriter::saveIfMoved);
}

void BookmarkWriter::setControl(MediaControl* control) {
  if (control_) disconnect(control_, nullptr, this, nullptr);
  control_ = control;
  periodic_.stop();
  if (!control_) return;
  connect(control_, &MediaControl::playStateChanged, this, &BookmarkWriter::onPlayState);
  if (control_->playState() == MediaControl::PlayState::Playing) periodic_.start();
}

void BookmarkWriter::setTarget(const QString& mediaFile) {
  if (mediaFile == target_) return;
  target_ = mediaFile;
  lastWritten_ = -1;
}

bool BookmarkWriter::save() {
  if (!control_ || target_.isEmpty() || control_->URL() != target_) return false;
  const auto state = control_->playState();
  if (state != MediaControl::PlayState::Playing && state != MediaControl::PlayState::Paused) return false;
  const double position = control_->currentPosition();
  const qint64 seconds = std::isfinite(position) && position > 0 ? qint64(std::floor(position)) : 0;
  if (seconds == 0) {
    Bookmark::remove(target_);
    lastWritten_ = 0;
    return false;
  }
  if (!Bookmark::write(target_, seconds)) return false;
  lastWritten_ = seconds;
  return true;
}

bool BookmarkWriter::saveIfMoved() {
  if (!control_ || target_.isEmpty()) return false;
  const double position = control_->currentPosition();
  const qint64 seconds = std::isfinite(position) && position > 0 ? qint64(std::floor(position)) : 0;
  if (seconds == lastWritten_ && QFileInfo::exists(Bookmark::fileFor(target_))) return false;
  return save();
}

void BookmarkWriter::onPlayState(MediaControl::PlayState state) {
  if (state == MediaControl::PlayState::Playing) {
    if (!periodic_.isActive()) periodic_.start();
    return;
  }
  periodic_.stop();
  if (state == MediaControl::PlayState::Paused) saveIfMoved();
}
