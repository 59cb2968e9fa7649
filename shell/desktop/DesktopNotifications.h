// The desktop's notification bubbles for what happens while the subscriber looks elsewhere: sent to
// the notification server on the bus, never while the player is in front, never waiting on the bus.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include "shell/model/DesktopNotifier.h"

class DesktopNotifications : public QObject, public DesktopNotifier {
  Q_OBJECT
 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";

  // Without a bus nothing is sent.
  explicit DesktopNotifications(const QDBusConnection& bus, QObject* parent = nullptr);

  // One of the player's windows has the focus: the player's own message is enough then. Unset:
  // never in front.
  std::function<bool()> playerInFront;
  // A click on one of our bubbles brings the player to the front.
  std::function<void()> raise;

  void notify(Event event, const QString& summary, const QString& body) override;

  // Bubbles sent and not closed yet (their server ids).
  const QSet<uint>& shown() const { return shown_; }

 signals:
  // A bubble went to the server and has this id.
  void sent(uint id);

 private slots:
  void onActionInvoked(const QDBusMessage& signal);
  void onClosed(const QDBusMessage& signal);

 private:
  // Asked before the first bubble, not at start: the question could start a notification server.
  void askCapabilities();
  void send(Event event, const QString& summary, const QString& body);

  QDBusConnection bus_;
  // The server reads markup in the body: provider texts (titles) must not become markup there.
  // Unknown until the server answered; a bubble meanwhile waits for the answer.
  std::optional<bool> bodyMarkup_;
  bool asking_ = false;
  QList<std::function<void()>> waiting_;
  QSet<uint> shown_;
  // A desktop without a notification server is normal: said once, not at every event.
  bool reportedMissing_ = false;
};
