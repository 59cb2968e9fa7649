// Event-loop helpers for the session tests: one application object and waits with generous deadlines.
#pragma once

#include <QCoreApplication>
#include <QString>

#include <ostream>

#include "devkit/EventLoopWaits.h"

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

}  // namespace kelvotest
