// One QApplication for the window tests, made on first use (test discovery runs without a display).
#pragma once

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QWidget>

#include "shell/session/forms/BrowserEngine.h"
#include "tests/shell/session/QtTestSupport.h"

namespace kelvotest {

inline QApplication& guiApp() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  BrowserEngine::prepare();  // the browser engine runs as in the shell itself
  static int argc = 1;
  static char name[] = "test_session_forms";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing Qt (and WebEngine) down from a static destructor crashes at exit.
  static QApplication* app = new QApplication(argc, argv);
  app->setQuitOnLastWindowClosed(false);
  BrowserEngine::tune();
  return *app;
}

// Saves a picture of the whole screen (or of one window) into the tests' output folder.
inline QString screenshot(const QString& name, QWidget* window = nullptr) {
  QDir().mkpath(KELVO_TEST_OUTPUT);
  const QString path = QStringLiteral(KELVO_TEST_OUTPUT) + "/" + name + ".png";
  QPixmap shot = window ? window->grab() : QGuiApplication::primaryScreen()->grabWindow(0);
  shot.save(path);
  return path;
}

}  // namespace kelvotest
