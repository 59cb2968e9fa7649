// Calls into a service under test from a client connection of the same process: the call is sent
// asynchronously and the event loop pumped until the answer is in, since the service answers from
// this very thread (a blocking call would wait on itself).
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include "tests/shell/session/QtTestSupport.h"

namespace kelvotest {

// A bus answers within milliseconds; generous for a loaded machine.
constexpr int kBusCallTimeoutMs = 30000;

inline QDBusMessage callAndWait(const QDBusConnection& bus, const QDBusMessage& call) {
  QDBusPendingCall pending = QDBusConnection(bus).asyncCall(call, kBusCallTimeoutMs);
  waitUntil([&] { return pending.isFinished(); }, kBusCallTimeoutMs + 5000);
  return pending.reply();
}

inline QDBusMessage callMethod(const QDBusConnection& bus, const QString& service, const QString& path,
                               const QString& interface, const QString& method, const QVariantList& args = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(args);
  return callAndWait(bus, call);
}

// A value as it came over the bus, with variants and dictionaries unwrapped into plain Qt values.
inline QVariant plain(const QVariant& v) {
  if (v.userType() == qMetaTypeId<QDBusVariant>())
    return plain(v.value<QDBusVariant>().variant());
  if (v.userType() == qMetaTypeId<QDBusArgument>()) {
    const QDBusArgument arg = v.value<QDBusArgument>();
    if (arg.currentType() == QDBusArgument::MapType) {
      QVariantMap map = qdbus_cast<QVariantMap>(arg);
      for (auto it = map.begin(); it != map.end(); ++it) it.value() = plain(it.value());
      return map;
    }
  }
  return v;
}

// The property's value; an invalid QVariant when the call failed.
inline QVariant getProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                            const QString& interface, const QString& name) {
  const QDBusMessage reply =
      callMethod(bus, service, path, "org.freedesktop.DBus.Properties", "Get", {interface, name});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return plain(reply.arguments().first());
}

inline QVariantMap getAllProperties(const QDBusConnection& bus, const QString& service, const QString& path,
                                    const QString& interface) {
  const QDBusMessage reply = callMethod(bus, service, path, "org.freedesktop.DBus.Properties", "GetAll", {interface});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return plain(reply.arguments().first()).toMap();
}

inline QDBusMessage setProperty(const QDBusConnection& bus, const QString& service, const QString& path,
                                const QString& interface, const QString& name, const QVariant& value) {
  return callMethod(bus, service, path, "org.freedesktop.DBus.Properties", "Set",
                    {interface, name, QVariant::fromValue(QDBusVariant(value))});
}

}  // namespace kelvotest
