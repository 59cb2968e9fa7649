// Publishes the player object, asks the bus for its name and announces what changed.
#include "shell/desktop/MprisService.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include <algorithm>

#include "shell/desktop/MprisPlayerAdaptor.h"
#include "shell/desktop/MprisRootAdaptor.h"

namespace {

constexpr const char* kBusService = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";
constexpr const char* kBusInterface = "org.freedesktop.DBus";
// Fail at once when the name is taken instead of waiting in the queue behind another instance.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;
constexpr uint kExists = 3;
// The bus answers a name request at once; this only bounds a bus that hangs.
constexpr int kNameRequestTimeoutMs = 10000;

QDBusMessage busCall(const char* method, const QString& name) {
  QDBusMessage call = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, method);
  call << name;
  return call;
}

}  // namespace

MprisService::MprisService(DesktopPlayback* playback, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), playback_(playback), bus_(bus) {
  new MprisRootAdaptor(this);
  player_ = new MprisPlayerAdaptor(this);
  if (playback_) {
    connect(playback_, &DesktopPlayback::changed, this, &MprisService::onPlaybackChanged);
    connect(playback_, &DesktopPlayback::jumped, this, &MprisService::onJumped);
  }
  onPlaybackChanged();
  if (!bus_.isConnected()) return;
  published_ = bus_.registerObject(kObjectPath, this, QDBusConnection::ExportAdaptors);
  if (!published_) {
    qWarning("desktop: the media player object could not be published: %s", kObjectPath);
    return;
  }
  requestName(kServiceName, true);
}

MprisService::~MprisService() {
  if (!published_) return;
  bus_.unregisterObject(kObjectPath);
  if (!busName_.isEmpty()) bus_.send(busCall("ReleaseName", busName_));
}

void MprisService::requestName(const QString& name, bool mayFallBack) {
  QDBusMessage call = busCall("RequestName", name);
  call << kDoNotQueue;
  // Not parented: a grant that comes after the service has gone must still be given back.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kNameRequestTimeoutMs));
  QPointer<MprisService> self(this);
  QDBusConnection bus = bus_;
  const auto onReply = [self, bus, name, mayFallBack](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<uint> reply = *w;
    const uint code = reply.isError() ? 0 : reply.value();
    if (!self) {
      if (code == kPrimaryOwner || code == kAlreadyOwner) bus.send(busCall("ReleaseName", name));
      return;
    }
    self->onNameReply(name, mayFallBack, code, reply.isError() ? reply.error().message() : QString());
  };
  connect(watcher, &QDBusPendingCallWatcher::finished, watcher, onReply);
}

void MprisService::onNameReply(const QString& name, bool mayFallBack, uint reply, const QString& error) {
  if (reply == kPrimaryOwner || reply == kAlreadyOwner) {
    busName_ = name;
    emit busNameChanged(busName_);
    return;
  }
  if (reply == kExists && mayFallBack) {
    // Another instance plays already; desktops list both when the second adds ".instance<pid>".
    requestName(QStringLiteral("%1.instance%2").arg(kServiceName).arg(QCoreApplication::applicationPid()), false);
    return;
  }
  qWarning("desktop: the bus did not grant the media player name %s%s%s", qPrintable(name),
           error.isEmpty() ? "" : ": ", qPrintable(error));
}

MprisPlayerState MprisService::readNow() const {
  if (!playback_) return MprisPlayerState{.status = MprisPlayerState::statusText(DesktopPlayback::State::Idle)};
  return MprisPlayerState::read(*playback_, trackPath());
}

// A serial rather than the identity itself: an object path takes only letters, digits and "_".
QString MprisService::trackPath() const { return QStringLiteral("/org/kelvo/player/track/%1").arg(trackSerial_); }

void MprisService::onPlaybackChanged() {
  const bool loaded = playback_ && playback_->state() != DesktopPlayback::State::Idle;
  if (loaded) {
    const QString identity = playback_->item().identity;
    if (!trackLoaded_ || identity != trackIdentity_) ++trackSerial_;
    trackIdentity_ = identity;
  }
  trackLoaded_ = loaded;

  const MprisPlayerState now = readNow();
  const QVariantMap changed = now.changedSince(announced_);
  announced_ = now;
  if (changed.isEmpty() || !published_) return;
  QDBusMessage signal =
      QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), "PropertiesChanged");
  signal << QString(kPlayerInterface) << changed << QStringList();
  bus_.send(signal);
}

void MprisService::onJumped(qint64 positionMs) {
  // What the jump changed (a new title resumed at a place) is announced first, then where it landed.
  onPlaybackChanged();
  if (!published_ || !trackLoaded_) return;
  emit player_->Seeked(std::max<qint64>(positionMs, 0) * 1000);
}
