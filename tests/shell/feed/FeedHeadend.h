// The reference headend for the feed's end-to-end tests: tests/data/feed/feed.conf in a folder of
// its own, web services on a port the system picks.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/shell/session/QtTestSupport.h"

namespace feedtest {

class FeedHeadend {
 public:
  static QString executable() { return QStringLiteral(KELVO_BIN_DIR) + "/kelvo-headend"; }
  static bool available() { return QFile::exists(executable()); }

  ~FeedHeadend() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(30000)) process_.kill();
    }
  }

  // False (with the headend's output in error) when it does not come up.
  bool start(QString* error) {
    if (!dir_.isValid()) return fail(error, "no temporary folder");
    QDir().mkpath(dir_.filePath("media"));
    const QString config = dir_.filePath("feed.conf");
    if (!QFile::copy(QStringLiteral(KELVO_TEST_DATA) + "/feed/feed.conf", config))
      return fail(error, "tests/data/feed/feed.conf missing");
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(executable(), {"--config", config, "--database", dir_.filePath("feed.db")});
    if (!process_.waitForStarted(30000)) return fail(error, "kelvo-headend did not start");
    kelvotest::waitUntil([&] {
      output_ += process_.readAll();
      return output_.contains("kelvo-headend: ready") || process_.state() == QProcess::NotRunning;
    }, 60000);
    const auto m = QRegularExpression("web services on (http://\\S+/)").match(QString::fromUtf8(output_));
    if (!output_.contains("kelvo-headend: ready") || !m.hasMatch()) return fail(error, QString::fromUtf8(output_));
    servicePrefix = m.captured(1);
    return true;
  }

  QString servicePrefix;  // what the movie list carries as "secureComm"

 private:
  static bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
  }
  QTemporaryDir dir_;
  QProcess process_;
  QByteArray output_;
};

}  // namespace feedtest
