// A notification server on the test's bus: records every Notify as a desktop would show it, offers
// the capabilities the test chooses, and clicks or closes a bubble when told.
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>


class FakeNotificationServer : public QDBusVirtualObject {
 public:
  static constexpr const char* kService = "org.freedesktop.Notifications";
  static constexpr const char* kPath = "/org/freedesktop/Notifications";
  static constexpr const char* kInterface = "org.freedesktop.Notifications";

  struct Bubble {
    uint id;
    QString appName;
    uint replacesId;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout;
  };

  explicit FakeNotificationServer(const QDBusConnection& bus, QStringList capabilities = {"body", "actions"})
      : bus_(bus), capabilities_(std::move(capabilities)) {}
  ~FakeNotificationServer() override {
    bus_.unregisterObject(kPath);
    bus_.unregisterService(kService);
  }

  bool publish() { return bus_.registerVirtualObject(kPath, this) && bus_.registerService(kService); }

  // The bubble's default action, as a click on it sends it (to every listener on the bus).
  void click(uint id, const QString& action = "default") { emitSignal("ActionInvoked", {id, action}); }
  // Closed by the subscriber (reason 2).
  void close(uint id) { emitSignal("NotificationClosed", {id, 2u}); }

  // The fake's own method: answered after every earlier call from the same sender has been handled.
  static QDBusMessage syncCall() { return QDBusMessage::createMethodCall(kService, kPath, kInterface, "Sync"); }

  QString introspect(const QString&) const override {
    return "<interface name=\"org.freedesktop.Notifications\">"
           "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
           "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
           "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
           "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/><arg type=\"i\" direction=\"in\"/>"
           "<arg type=\"u\" direction=\"out\"/></method>"
           "<method name=\"Sync\"/>"
           "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
           "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
           "</interface>";
  }

  bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override {
    if (m.interface() != kInterface) return false;
    const QVariantList a = m.arguments();
    if (m.member() == "GetCapabilities") {
      ++capabilityQuestions;
      connection.send(m.createReply(capabilities_));
      return true;
    }
    if (m.member() == "Notify" && m.signature() == "susssasa{sv}i") {
      signatures << m.signature();
      const uint id = nextId_++;
      QVariantMap hints;
      QMap<QString, QString> types;
      const QDBusArgument arg = a[6].value<QDBusArgument>();
      arg.beginMap();
      while (!arg.atEnd()) {
        QString key;
        QDBusVariant value;
        arg.beginMapEntry();
        arg >> key >> value;
        arg.endMapEntry();
        hints.insert(key, value.variant());
        types.insert(key, QString::fromLatin1(value.variant().typeName()));
      }
      arg.endMap();
      bubbles.push_back({id, a[0].toString(), a[1].toUInt(), a[2].toString(), a[3].toString(), a[4].toString(),
                         a[5].toStringList(), hints, a[7].toInt()});
      hintTypes.push_back(types);
      connection.send(m.createReply(id));
      return true;
    }
    if (m.member() == "Notify") {
      signatures << m.signature();  // a call of the wrong shape is refused, as a real server does
      connection.send(m.createErrorReply(QDBusError::InvalidSignature, "wrong arguments"));
      return true;
    }
    if (m.member() == "Sync") {
      connection.send(m.createReply());
      return true;
    }
    return false;
  }

  std::vector<Bubble> bubbles;
  // The Qt type each hint came as ("uchar" for a D-Bus byte), bubble by bubble.
  std::vector<QMap<QString, QString>> hintTypes;
  QStringList signatures;
  int capabilityQuestions = 0;

 private:
  void emitSignal(const char* name, const QVariantList& args) {
    QDBusMessage s = QDBusMessage::createSignal(kPath, kInterface, name);
    s.setArguments(args);
    bus_.send(s);
  }

  QDBusConnection bus_;
  QStringList capabilities_;
  uint nextId_ = 7;  // not 0: 0 means "no bubble to replace"
};
