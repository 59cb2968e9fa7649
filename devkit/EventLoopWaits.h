// Waits that keep the event loop running: until a condition holds, or for a fixed time.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace kelvotest {

// Pumps events until pred holds or the deadline passes; returns pred's last value.
inline bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 30000) {
  QDeadlineTimer deadline(timeoutMs);
  while (!pred()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// Pumps events for a fixed time (only to show that something does NOT happen).
inline void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
}

}  // namespace kelvotest
