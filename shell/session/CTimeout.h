// Repeating time-out counted in whole seconds; guards the sign-in and other waits of the shell.
#pragma once

#include <QObject>
#include <QTimer>

class CTimeout : public QObject {
  Q_OBJECT
 public:
  explicit CTimeout(int seconds = 0, QObject* parent = nullptr);

  int TimeOutValue() const { return timeOutValue_; }
  void setTimeOutValue(int seconds) { timeOutValue_ = seconds; }

  // Starts (or restarts) a full period; a value of 0 or less never starts.
  void StartTimer();
  void StopTimer();
  // Counts a full period again from now, also on a stopped timer.
  void Reset();
  bool isRunning() const { return timer_.isActive(); }

 signals:
  // Raised at every expiry until stopped; handlers that want one expiry stop the timer first.
  void TimeOut();

 private:
  int timeOutValue_;
  QTimer timer_;
};
