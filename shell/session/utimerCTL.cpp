// Timer for intervals of hours and minutes with minute and hour alarms on the way.
#include "shell/session/utimerCTL.h"

#include <cmath>

utimerCTL::utimerCTL(QObject* parent) : QObject(parent) {
  connect(&inner_, &QTimer::timeout, this, &utimerCTL::tick);
  // With the defaults (all intervals 0) restart() returns before starting, so a new timer stays
  // idle until an interval is set.
  restart();
}

bool utimerCTL::setTimerMode(int mode) {
  mode_ = mode;
  const bool ok = mode == 0 || mode == 1;
  // The refused mode is still stored and the timer restarted; any mode other than 0 stops after
  // the first Timer.
  if (!ok) emit error(380, QStringLiteral("Invalid property value"));
  restart();
  return ok;
}

void utimerCTL::setInterval(int ms) {
  // Out-of-range values are dropped silently, with no error signal, unlike setTimerMode.
  if (ms < 0 || ms > 59999) return;
  interval_ = ms;
  restart();
}

void utimerCTL::setMinuteInterval(int minutes) {
  if (minutes < 0 || minutes >= 60) return;
  minuteInterval_ = minutes;
  restart();
}

void utimerCTL::setHourInterval(int hours) {
  if (hours < 0) return;
  hourInterval_ = hours;
  restart();
}

void utimerCTL::setEnabled(bool on) {
  enabled_ = on;
  restart();
}

void utimerCTL::restart() {
  inner_.stop();
  // The first timeout comes after 1 ms; tick() then waits out the millisecond interval before
  // counting any minutes.
  inner_.setInterval(1);
  firstTick_ = true;
  // For example, 1 hour and 30 minutes gives 90 minutes to count down.
  minutesLeft_ = hourInterval_ * 60 + minuteInterval_;
  // With every interval 0 there is nothing to time, so the timer stays stopped.
  if (interval_ == 0 && minutesLeft_ == 0) return;
  if (enabled_) inner_.start();
}

void utimerCTL::tick() {
  if (firstTick_) {
    // The millisecond part is waited once, before the minutes are counted down.
    firstTick_ = false;
    if (interval_ > 0) {
      inner_.start(interval_);
      return;
    }
  }
  if (minutesLeft_ > 0) {
    // The hour alarm fires only while more than 60 minutes are left, rounded to the nearest hour:
    // 90 gives lround(1.5) = 2, and 61 gives 1.
    if (minutesLeft_ > 60) emit HourAlarm(int(std::lround(minutesLeft_ / 60.0)));
    emit MinuteAlarm(minutesLeft_);
    --minutesLeft_;
    inner_.start(minuteMs_);
    return;
  }
  emit Timer();
  // The mode is read before restart(), because restart() starts the timer again whenever it is
  // enabled; one-shot then stops it at once.
  const bool again = mode_ == 0;
  restart();
  if (!again) inner_.stop();
}
