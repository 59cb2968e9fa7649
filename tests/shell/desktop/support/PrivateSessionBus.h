// A session bus of the test's own: a dbus-daemon in a temporary folder that activates no services,
// so nothing on the machine's desktop is touched or started. Connections made here close with it.
#pragma once

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kelvotest {

class PrivateSessionBus {
 public:
  // Starts the daemon and waits for its address; error() says why when it could not.
  PrivateSessionBus() {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) {
      error_ = "dbus-daemon is not installed";
      return;
    }
    if (!dir_.isValid()) {
      error_ = "no temporary folder";
      return;
    }
    const QString config = dir_.filePath("bus.conf");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly) || f.write(configText(dir_.path()).toUtf8()) < 0) {
      error_ = "cannot write " + config;
      return;
    }
    f.close();
    daemon_.setProcessChannelMode(QProcess::SeparateChannels);
    daemon_.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
    QDeadlineTimer deadline(kStartMs);
    while (!daemon_.canReadLine() && !deadline.hasExpired()) {
      if (daemon_.state() == QProcess::NotRunning) break;
      daemon_.waitForReadyRead(100);
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
      error_ = "dbus-daemon gave no address: " + QString::fromUtf8(daemon_.readAllStandardError());
  }

  ~PrivateSessionBus() {
    for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
      daemon_.terminate();
      if (!daemon_.waitForFinished(kStopMs)) {
        daemon_.kill();
        daemon_.waitForFinished(kStopMs);
      }
    }
  }

  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  bool ok() const { return error_.isEmpty(); }
  QString error() const { return error_; }
  // For DBUS_SESSION_BUS_ADDRESS of a child process.
  QString address() const { return address_; }

  // A new connection of its own (a program, a client, a fake service each get one); role only names it.
  QDBusConnection connect(const QString& role) {
    const QString name = QString("kelvotest-%1-%2-%3").arg(role).arg(quintptr(this)).arg(names_.size());
    names_ << name;
    return QDBusConnection::connectToBus(address_, name);
  }

 private:
  // The daemon starts in a few milliseconds; generous for a loaded machine.
  static constexpr int kStartMs = 20000;
  static constexpr int kStopMs = 5000;

  // A session bus listening in dir, open to every name and call, with no service folders.
  static QString configText(const QString& dir) {
    return QString(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir=%1</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n")
        .arg(dir.toHtmlEscaped());
  }

  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
  QString error_;
  QStringList names_;
};

}  // namespace kelvotest
