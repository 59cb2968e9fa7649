// The shell on the desktop: its playback published as a media player, and the screen saver held off
// while something plays.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

#include "shell/desktop/DesktopPlayback.h"
#include "shell/desktop/MprisService.h"
#include "shell/desktop/ScreenSaverInhibitor.h"

class DesktopIntegration : public QObject {
  Q_OBJECT
 public:
  // The program passes the session bus, tests a private one. Without a bus nothing is published and
  // nothing is asked; one log line says so.
  DesktopIntegration(DesktopPlayback* playback, const QDBusConnection& bus, QObject* parent = nullptr);

  MprisService& mpris() { return mpris_; }
  ScreenSaverInhibitor& screenSaver() { return screenSaver_; }

 private:
  void follow();

  QPointer<DesktopPlayback> playback_;
  MprisService mpris_;
  ScreenSaverInhibitor screenSaver_;
};
