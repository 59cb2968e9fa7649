// Every PropertiesChanged and Seeked of a media player object on the bus, in the order a desktop
// widget receives them. (A QObject for the bus's slot-by-name connections: listed in the sources of
// the test executables that use it, so that moc sees it.)
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

#include "tests/shell/desktop/support/BusCalls.h"

namespace kelvotest {

class PlayerSignals : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kPath = "/org/mpris/MediaPlayer2";
  static constexpr const char* kPlayer = "org.mpris.MediaPlayer2.Player";

  struct Changed {
    QString interface;
    QVariantMap changed;
    QStringList invalidated;
  };

  // Listens to the player of this bus name; true once both match rules are in place.
  bool listen(QDBusConnection bus, const QString& service) {
    return bus.connect(service, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                       SLOT(onChanged(QDBusMessage))) &&
           bus.connect(service, kPath, kPlayer, "Seeked", this, SLOT(onSeeked(QDBusMessage)));
  }

  // Some PropertiesChanged so far set this property to this value.
  bool announced(const QString& property, const QVariant& value) const {
    for (const Changed& c : changes)
      if (c.changed.contains(property) && c.changed.value(property) == value) return true;
    return false;
  }

  std::vector<Changed> changes;
  std::vector<qlonglong> seeked;
  // "changed" and "seeked", one per signal, as they came.
  QStringList order;

 public slots:
  void onChanged(const QDBusMessage& m) {
    const QVariantList a = m.arguments();
    if (a.size() != 3) return;
    changes.push_back({a[0].toString(), plain(a[1]).toMap(), a[2].toStringList()});
    order << "changed";
  }
  void onSeeked(const QDBusMessage& m) {
    if (m.arguments().size() != 1 || m.signature() != "x") return;
    seeked.push_back(m.arguments()[0].toLongLong());
    order << "seeked";
  }
};

}  // namespace kelvotest
