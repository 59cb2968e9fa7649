// Timer for long intervals given in hours, minutes and seconds (advertisement timing of the guide).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class ExtTimer : public QObject {
  Q_OBJECT
 public:
  explicit ExtTimer(QObject* parent = nullptr);

  bool Enabled() const { return enabled_; }
  void setEnabled(bool on);
  int Hours() const { return hours_; }
  void setHours(int h);
  int Minutes() const { return minutes_; }
  void setMinutes(int m);
  int Seconds() const { return seconds_; }
  void setSeconds(int s);
  // Milliseconds; changing the parts does not restart a running timer.
  qint64 Interval() const { return interval_; }

 signals:
  void Timer();

 private:
  void recompute();
  void restart();
  void innerTick();

  bool enabled_ = false;
  int hours_ = 0, minutes_ = 0, seconds_ = 0;
  qint64 interval_ = 0;
  QTimer inner_;
  QElapsedTimer since_;
};
