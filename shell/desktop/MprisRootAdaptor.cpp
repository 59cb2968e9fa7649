// Answers the general media player calls from the playback's own abilities.
#include "shell/desktop/MprisRootAdaptor.h"

#include "shell/desktop/DesktopEntry.h"
#include "shell/desktop/MprisService.h"

MprisRootAdaptor::MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {
  setAutoRelaySignals(false);
}

bool MprisRootAdaptor::canQuit() const { return service_->playback() && service_->playback()->canQuit(); }

bool MprisRootAdaptor::canRaise() const { return service_->playback() && service_->playback()->canRaise(); }

QString MprisRootAdaptor::identity() const { return QString::fromLatin1(DesktopEntry::kName); }

// Widgets find the player's icon and name through the installed desktop file of this base name.
QString MprisRootAdaptor::desktopEntry() const { return QString::fromLatin1(DesktopEntry::kId); }

// Both run from the event loop after the bus call has been answered: quitting tears down this very
// object, and raising may wait on the window system.
void MprisRootAdaptor::Raise() {
  DesktopPlayback* playback = service_->playback();
  if (!playback) return;
  QMetaObject::invokeMethod(
      playback, [playback] { if (playback->canRaise()) playback->raise(); }, Qt::QueuedConnection);
}

void MprisRootAdaptor::Quit() {
  DesktopPlayback* playback = service_->playback();
  if (!playback) return;
  QMetaObject::invokeMethod(
      playback, [playback] { if (playback->canQuit()) playback->quit(); }, Qt::QueuedConnection);
}
