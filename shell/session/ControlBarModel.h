// What the control bar shows: its own visibility, the button group, play or pause, title and times.
// The playback cores set it; the bar's window draws it and sends the clicks back.
#pragma once

#include <QObject>
#include <QString>

class ControlBarModel : public QObject {
  Q_OBJECT
 public:
  // The blank texts that clear the time labels (their widths keep the bar from jumping).
  static QString clearedTotalTime() { return QStringLiteral("      "); }
  static QString clearedCurrentTime() { return QStringLiteral("     "); }

  bool barVisible() const { return barVisible_; }
  bool buttonsVisible() const { return buttonsVisible_; }
  bool slashVisible() const { return slashVisible_; }
  bool timesVisible() const { return timesVisible_; }
  // Play and pause share one place: exactly one of them shows.
  bool playVisible() const { return playVisible_; }
  bool pauseVisible() const { return !playVisible_; }
  QString title() const { return title_; }
  QString currentTime() const { return currentTime_; }
  QString totalTime() const { return totalTime_; }
  // A live channel kept in the viewer's timeshift store: how far behind live the picture is
  // ("-2:35"), the span stored behind the live point and the picture's place in it (seconds, for
  // the slider), and whether it is at the live point (the Live button then has nothing to do).
  bool timeshiftVisible() const { return timeshiftVisible_; }
  QString behindLive() const { return behindLive_; }
  int storedSpanSeconds() const { return storedSpan_; }
  int storedPositionSeconds() const { return storedPosition_; }
  bool atLive() const { return atLive_; }
  // A live channel plays: the bar offers to record it. While it records, the mark with its length
  // ("REC 0:20").
  bool recordAvailable() const { return recordAvailable_; }
  bool recording() const { return recording_; }
  QString recordingText() const { return recordingText_; }
  // An advertisement plays: the bar says so and counts down its own time instead of the title's.
  bool advertisement() const { return advertisement_; }
  qint64 secondsLeft() const { return secondsLeft_; }

  // focus: the bar takes the keyboard focus as it shows.
  void showBar(bool focus = false) {
    barVisible_ = true;
    emit changed();
    if (focus) emit focusRequested();
  }
  void hideBar() { set(barVisible_, false); }
  void setButtonsVisible(bool v) { set(buttonsVisible_, v); }
  void setSlashVisible(bool v) { set(slashVisible_, v); }
  void setTimesVisible(bool v) { set(timesVisible_, v); }
  void showPlay() { set(playVisible_, true); }
  void showPause() { set(playVisible_, false); }
  void setTitle(const QString& v) { set(title_, v); }
  void setCurrentTime(const QString& v) { set(currentTime_, v); }
  void setTotalTime(const QString& v) { set(totalTime_, v); }
  void setTimeshift(bool visible, const QString& behindLive, int spanSeconds, int positionSeconds, bool atLive) {
    if (visible == timeshiftVisible_ && behindLive == behindLive_ && spanSeconds == storedSpan_ &&
        positionSeconds == storedPosition_ && atLive == atLive_)
      return;
    timeshiftVisible_ = visible;
    behindLive_ = behindLive;
    storedSpan_ = spanSeconds;
    storedPosition_ = positionSeconds;
    atLive_ = atLive;
    emit changed();
  }
  void setRecordAvailable(bool v) { set(recordAvailable_, v); }
  void setRecording(bool on, const QString& text) {
    if (on == recording_ && text == recordingText_) return;
    recording_ = on;
    recordingText_ = text;
    emit changed();
  }
  void setAdvertisement(bool v) { set(advertisement_, v); }
  // Below 0: not known yet (no length reported).
  void setSecondsLeft(qint64 v) { set(secondsLeft_, v < 0 ? qint64(-1) : v); }
  void clearTimes() {
    totalTime_ = clearedTotalTime();
    currentTime_ = clearedCurrentTime();
    emit changed();
  }

 signals:
  void changed();
  void focusRequested();

 private:
  template <typename T>
  void set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit changed();
  }

  bool barVisible_ = false;
  bool buttonsVisible_ = true;
  bool slashVisible_ = true;
  bool timesVisible_ = true;
  bool playVisible_ = false;
  bool advertisement_ = false;
  qint64 secondsLeft_ = -1;
  QString title_;
  QString currentTime_ = clearedCurrentTime();
  QString totalTime_ = clearedTotalTime();
  bool timeshiftVisible_ = false;
  QString behindLive_;
  int storedSpan_ = 0;
  int storedPosition_ = 0;
  bool atLive_ = true;
  bool recordAvailable_ = false;
  bool recording_ = false;
  QString recordingText_;
};
