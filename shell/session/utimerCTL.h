// Timer for intervals of hours and minutes with minute and hour alarms on the way.
#pragma once

#include <QObject>
#include <QTimer>

class utimerCTL : public QObject {
  Q_OBJECT
 public:
  explicit utimerCTL(QObject* parent = nullptr);

  // 0 = repeating, 1 = one-shot. Another value is refused with error 380 but stored all the same.
  int TimerMode() const { return mode_; }
  bool setTimerMode(int mode);
  int Interval() const { return interval_; }
  void setInterval(int ms);  // at most 59999; larger values are ignored
  int MinuteInterval() const { return minuteInterval_; }
  void setMinuteInterval(int minutes);  // 0 to 59
  int HourInterval() const { return hourInterval_; }
  void setHourInterval(int hours);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool on);

  // One inner minute in milliseconds; tests shorten it.
  void setMinuteLengthMs(int ms) { minuteMs_ = ms; restart(); }

 signals:
  void Timer();
  void MinuteAlarm(int minuteMark);
  void HourAlarm(int hourMark);
  // Carries error 380 ("Invalid property value") for a bad TimerMode.
  void error(int number, const QString& description);

 private:
  void restart();
  void tick();

  int mode_ = 0;
  int interval_ = 0;
  int minuteInterval_ = 0;
  int hourInterval_ = 0;
  bool enabled_ = true;
  int minutesLeft_ = 0;
  bool firstTick_ = true;
  int minuteMs_ = 60000;
  QTimer inner_;
};
