// Timer for long intervals given in hours, minutes and seconds (advertisement timing of the guide).
#include "shell/session/ExtTimer.h"

#include <algorithm>

namespace {
// The inner timer checks ten times an interval, but a single period never exceeds this.
constexpr qint64 kMaxInnerPeriodMs = 65535;
}  // namespace

ExtTimer::ExtTimer(QObject* parent) : QObject(parent) {
  connect(&inner_, &QTimer::timeout, this, &ExtTimer::innerTick);
  restart();
}

void ExtTimer::setEnabled(bool on) {
  enabled_ = on;
  restart();
}
void ExtTimer::setHours(int h) { hours_ = h; recompute(); }
void ExtTimer::setMinutes(int m) { minutes_ = m; recompute(); }
void ExtTimer::setSeconds(int s) { seconds_ = s; recompute(); }

void ExtTimer::recompute() {
  interval_ = qint64(hours_) * 3600000 + qint64(minutes_) * 60000 + qint64(seconds_) * 1000;
}

void ExtTimer::restart() {
  since_.start();
  inner_.stop();
  const qint64 period = std::min(interval_ / 10, kMaxInnerPeriodMs);
  if (period <= 0) return;
  inner_.setInterval(int(period));
  if (enabled_) inner_.start();
}

void ExtTimer::innerTick() {
  if (since_.elapsed() < interval_) return;
  inner_.stop();
  emit Timer();
  restart();
}
