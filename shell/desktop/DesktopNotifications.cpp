// Sends the bubbles asynchronously and brings the player to the front when one is clicked.
#include "shell/desktop/DesktopNotifications.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <utility>

#include "shell/desktop/DesktopEntry.h"

namespace {

// Bounds a notification server that hangs; the event is lost then, as on a desktop without one.
constexpr int kCallTimeoutMs = 10000;
// The server's own time for a bubble to stay.
constexpr int kServerTimeout = -1;
// The urgency hint's "normal": nothing here is worth waking the subscriber for.
constexpr uchar kNormalUrgency = 1;
// The action a click on the bubble itself invokes.
constexpr const char* kDefaultAction = "default";

// The notification categories desktops group and style bubbles by.
const char* categoryOf(DesktopNotifier::Event event) {
  switch (event) {
    case DesktopNotifier::Event::DownloadFinished:
      return "transfer.complete";
    case DesktopNotifier::Event::DownloadFailed:
      return "transfer.error";
    case DesktopNotifier::Event::RecordingStopped:
      return "device.error";
    case DesktopNotifier::Event::ProviderUnreachable:
      break;
  }
  return "network.error";
}

QDBusMessage serverCall(const char* method) {
  return QDBusMessage::createMethodCall(DesktopNotifications::kService, DesktopNotifications::kPath,
                                        DesktopNotifications::kInterface, method);
}

}  // namespace

DesktopNotifications::DesktopNotifications(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
  if (!bus_.isConnected()) return;
  bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(QDBusMessage)));
  bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(QDBusMessage)));
}

void DesktopNotifications::askCapabilities() {
  asking_ = true;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(serverCall("GetCapabilities"), kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    asking_ = false;
    const QDBusPendingReply<QStringList> reply = *w;
    // Without an answer it is asked again at the next bubble.
    if (!reply.isError()) bodyMarkup_ = reply.value().contains(QStringLiteral("body-markup"));
    for (const auto& sendWaiting : std::exchange(waiting_, {})) sendWaiting();
  });
}

void DesktopNotifications::notify(Event event, const QString& summary, const QString& body) {
  if (!bus_.isConnected() || (playerInFront && playerInFront())) return;
  if (bodyMarkup_.has_value()) {
    send(event, summary, body);
    return;
  }
  waiting_ << [this, event, summary, body] { send(event, summary, body); };
  if (!asking_) askCapabilities();
}

void DesktopNotifications::send(Event event, const QString& summary, const QString& body) {
  QDBusMessage call = serverCall("Notify");
  const QVariantMap hints{
      {QStringLiteral("desktop-entry"), QString::fromLatin1(DesktopEntry::kId)},
      {QStringLiteral("category"), QString::fromLatin1(categoryOf(event))},
      {QStringLiteral("urgency"), QVariant::fromValue(kNormalUrgency)},
  };
  call << QString::fromLatin1(DesktopEntry::kName) << uint(0) << QString::fromLatin1(DesktopEntry::kIcon) << summary
       // Unknown (no answer): escaped, since a server that shows "&amp;" is better than one that
       // takes a title for markup.
       << (bodyMarkup_.value_or(true) ? body.toHtmlEscaped() : body)
       << QStringList{QString::fromLatin1(kDefaultAction), QStringLiteral("Show the player")} << hints
       << kServerTimeout;
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusPendingReply<uint> reply = *w;
    if (reply.isError()) {
      if (!reportedMissing_)
        qWarning("desktop: no notification was shown: %s", qPrintable(reply.error().message()));
      reportedMissing_ = true;
      return;
    }
    shown_.insert(reply.value());
    emit sent(reply.value());
  });
}

void DesktopNotifications::onActionInvoked(const QDBusMessage& signal) {
  const QVariantList args = signal.arguments();
  if (args.size() != 2 || !shown_.contains(args[0].toUInt())) return;  // another program's bubble
  if (args[1].toString() == QLatin1String(kDefaultAction) && raise) raise();
}

void DesktopNotifications::onClosed(const QDBusMessage& signal) {
  const QVariantList args = signal.arguments();
  if (!args.isEmpty()) shown_.remove(args[0].toUInt());
}
