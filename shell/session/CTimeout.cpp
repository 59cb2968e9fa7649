// Repeating time-out counted in whole seconds; guards the sign-in and other waits of the shell.
#include "shell/session/CTimeout.h"

#include <limits>

CTimeout::CTimeout(int seconds, QObject* parent) : QObject(parent), timeOutValue_(seconds) {
  timer_.setSingleShot(false);
  timer_.setTimerType(Qt::CoarseTimer);
  connect(&timer_, &QTimer::timeout, this, &CTimeout::TimeOut);
}

void CTimeout::StartTimer() { Reset(); }

void CTimeout::StopTimer() { timer_.stop(); }

void CTimeout::Reset() {
  if (timeOutValue_ <= 0) return;
  const qint64 ms = qint64(timeOutValue_) * 1000;
  // A period beyond what a timer can hold is ignored rather than wrapped into a short one.
  if (ms > std::numeric_limits<int>::max()) return;
  timer_.start(int(ms));
}
