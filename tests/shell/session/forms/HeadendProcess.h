// The reference headend for the end-to-end tests: headend/demo.conf on ports the system picks.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <csignal>

#include "tests/shell/session/QtTestSupport.h"

namespace kelvotest {

class HeadendProcess {
 public:
  static QString executable() { return QStringLiteral(KELVO_BIN_DIR) + "/kelvo-headend"; }
  static bool available() { return QFile::exists(executable()); }

  ~HeadendProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(30000)) process_.kill();
    }
  }

  // Runs the demo provider inside dir, without streaming or FTP, announcing 2.0.1 as a required
  // update; false (with the headend's output in error) when it does not come up.
  bool start(const QTemporaryDir& dir, QString* error) {
    QDir().mkpath(dir.filePath("media"));
    QFile demo(QStringLiteral(KELVO_SOURCE_DIR) + "/headend/demo.conf");
    if (!demo.open(QIODevice::ReadOnly)) return fail(error, "headend/demo.conf missing");
    QString text = QString::fromUtf8(demo.readAll());
    const struct {
      const char* pattern;
      QString replacement;
    } edits[] = {
        {"(?m)^auth_port = .*$", "auth_port = 0"},
        {"(?m)^http_port = .*$", "http_port = 0"},
        {"(?m)^media = .*$", "media = " + dir.filePath("media")},
        {"(?m)^\\[rvs\\]$", "[rvs]\nstart = no"},
        {"(?m)^\\[ftp\\]$", "[ftp]\nstart = no"},
        {"(?m)^latest = .*$", "latest = 2.0.1"},
        {"(?m)^required = .*$", "required = yes"},
    };
    for (const auto& e : edits) text.replace(QRegularExpression(e.pattern), e.replacement);
    QFile config(dir.filePath("demo.conf"));
    if (!config.open(QIODevice::WriteOnly)) return fail(error, "cannot write the configuration");
    config.write(text.toUtf8());
    config.close();

    process_.setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies takes its headend along instead of leaving it serving for ever.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(executable(), {"--config", dir.filePath("demo.conf"), "--database", dir.filePath("demo.db")});
    if (!process_.waitForStarted(30000)) return fail(error, "kelvo-headend did not start");
    waitUntil([&] {
      output_ += process_.readAll();
      return output_.contains("kelvo-headend: ready") || process_.state() == QProcess::NotRunning;
    });
    const auto m = QRegularExpression("authentication server on ([0-9.]+):(\\d+)").match(QString::fromUtf8(output_));
    if (!m.hasMatch()) return fail(error, QString::fromUtf8(output_));
    authAddress = m.captured(1) + ":" + m.captured(2);
    return true;
  }

  QString authAddress;  // host:port for "ZeltoAuthServer.URL"

 private:
  static bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
  }
  QProcess process_;
  QByteArray output_;
};

}  // namespace kelvotest
