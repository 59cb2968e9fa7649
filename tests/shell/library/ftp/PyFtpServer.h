// The real FTP server of the reference headend (pyftpdlib) on a free loopback port, started the way
// the headend starts it: Debian's python3, a read-only account, the password on stdin.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QThread>

class PyFtpServer {
 public:
  static constexpr const char* kPython = "/usr/bin/python3";  // the interpreter that has pyftpdlib
  static constexpr const char* kUser = "viewer";
  static constexpr const char* kPassword = "s3cret-ftp";
  static constexpr int kStartDeadlineMs = 30000;  // a loaded machine is slow to start Python

  // folder is served read-only; bytesPerSecond > 0 throttles downloads so a test can act mid-file.
  explicit PyFtpServer(const QString& folder, qint64 bytesPerSecond = 0) {
    static const char* launcher = R"PY(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
folder, user, limit = sys.argv[1], sys.argv[2], int(sys.argv[3])
password = sys.stdin.readline().rstrip("\n")
logging.basicConfig(level=logging.INFO, format="%(message)s", stream=sys.stdout)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, folder, perm="elr")
FTPHandler.authorizer = authorizer
if limit > 0:
    ThrottledDTPHandler.write_limit = limit
    FTPHandler.dtp_handler = ThrottledDTPHandler
FTPServer(("127.0.0.1", 0), FTPHandler).serve_forever()
)PY";
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(kPython, {"-u", "-c", launcher, folder, kUser, QString::number(bytesPerSecond)});
    process_.write(QByteArray(kPassword) + "\n");
    static const QRegularExpression started(QStringLiteral("starting FTP server on [^:]+:(\\d+)"));
    QDeadlineTimer deadline(kStartDeadlineMs);
    while (port_ == 0 && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
      process_.waitForReadyRead(100);
      output_ += QString::fromUtf8(process_.readAll());
      if (const auto m = started.match(output_); m.hasMatch()) port_ = quint16(m.captured(1).toUInt());
    }
  }
  ~PyFtpServer() { kill(); }

  quint16 port() const { return port_; }
  // Everything the server logged so far (one line per command outcome, e.g. "RETR ... bytes=N").
  QString log() {
    output_ += QString::fromUtf8(process_.readAll());
    return output_;
  }
  // Ends the server at once, as a crash would: no goodbye on any connection.
  void kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(10000);
  }

 private:
  QProcess process_;
  QString output_;
  quint16 port_ = 0;
};
