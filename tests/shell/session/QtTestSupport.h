// Event-loop helpers for the session tests: one application object and waits with generous deadlines.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <QString>

#include <functional>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace kelvotest {

// Created on first use so test discovery never needs more than a plain process.
inline QCoreApplication& coreApp() {
  if (auto* existing = QCoreApplication::instance()) return *existing;
  static int argc = 1;
  static char name[] = "test_session_core";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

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
