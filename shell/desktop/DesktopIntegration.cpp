// Ties the screen saver to the playback state and reports a missing bus once.
#include "shell/desktop/DesktopIntegration.h"

#include <QDBusError>

DesktopIntegration::DesktopIntegration(DesktopPlayback* playback, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), playback_(playback), mpris_(playback, bus), screenSaver_(bus) {
  if (!bus.isConnected()) {
    qWarning("desktop: no session bus (%s); media keys and the screen saver are not reached",
             qPrintable(bus.lastError().message()));
    return;
  }
  if (playback_) connect(playback_, &DesktopPlayback::changed, this, &DesktopIntegration::follow);
  follow();
}

void DesktopIntegration::follow() {
  screenSaver_.setInhibited(playback_ && playback_->state() == DesktopPlayback::State::Playing);
}
