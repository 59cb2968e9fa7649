// A screen saver on the test's bus that records Inhibit and UnInhibit and may hold its answers back.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QString>

#include <vector>

class FakeScreenSaver : public QDBusVirtualObject {
 public:
  static constexpr const char* kService = "org.freedesktop.ScreenSaver";
  static constexpr const char* kPath = "/org/freedesktop/ScreenSaver";
  static constexpr const char* kInterface = "org.freedesktop.ScreenSaver";

  struct Inhibit {
    QString application;
    QString reason;
    uint cookie;
  };

  explicit FakeScreenSaver(const QDBusConnection& bus) : bus_(bus) {}
  ~FakeScreenSaver() override {
    bus_.unregisterObject(kPath);
    bus_.unregisterService(kService);
  }

  // Takes the screen saver's name on the bus.
  bool publish() { return bus_.registerVirtualObject(kPath, this) && bus_.registerService(kService); }

  // Inhibit calls get their cookie only once answerHeld() is called.
  void holdAnswers(bool on) { hold_ = on; }
  void answerHeld() {
    for (const QDBusMessage& m : held_) bus_.send(m);
    held_.clear();
  }

  // The fake's own method: answered after every earlier call from the same sender has been handled.
  static QDBusMessage syncCall() { return QDBusMessage::createMethodCall(kService, kPath, kInterface, "Sync"); }

  QString introspect(const QString&) const override {
    return "<interface name=\"org.freedesktop.ScreenSaver\">"
           "<method name=\"Inhibit\"><arg name=\"application\" type=\"s\" direction=\"in\"/>"
           "<arg name=\"reason\" type=\"s\" direction=\"in\"/>"
           "<arg name=\"cookie\" type=\"u\" direction=\"out\"/></method>"
           "<method name=\"UnInhibit\"><arg name=\"cookie\" type=\"u\" direction=\"in\"/></method>"
           "<method name=\"Sync\"/>"
           "</interface>";
  }

  bool handleMessage(const QDBusMessage& m, const QDBusConnection& connection) override {
    if (m.interface() != kInterface) return false;
    const QVariantList args = m.arguments();
    if (m.member() == "Inhibit" && args.size() == 2) {
      const uint cookie = nextCookie_++;
      inhibits.push_back({args[0].toString(), args[1].toString(), cookie});
      const QDBusMessage reply = m.createReply(QVariant::fromValue(cookie));
      if (hold_) {
        held_.push_back(reply);
      } else {
        connection.send(reply);
      }
      return true;
    }
    if (m.member() == "UnInhibit" && args.size() == 1) {
      uninhibits.push_back(args[0].toUInt());
      connection.send(m.createReply());
      return true;
    }
    if (m.member() == "Sync") {
      connection.send(m.createReply());
      return true;
    }
    return false;
  }

  std::vector<Inhibit> inhibits;
  std::vector<uint> uninhibits;

 private:
  QDBusConnection bus_;
  bool hold_ = false;
  std::vector<QDBusMessage> held_;
  uint nextCookie_ = 41;  // not 0 or 1, so a cookie mixed up with a count shows
};
