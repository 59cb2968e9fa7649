// The reference headend of the demo for the whole-shell tests: headend/demo.conf with every port
// picked by the system, the sample media, a database of the test's own, and the settings the
// player needs to reach it.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/prctl.h>

#include <csignal>

#include <memory>

#include "headend/store/Store.h"
#include "tests/shell/session/QtTestSupport.h"

namespace kelvotest {

class DemoHeadend {
 public:
  struct Options {
    int rvsRateKbps = 0;  // 0: as fast as the machine goes
    int ftpRateKBps = 0;  // the same for downloads
  };

  ~DemoHeadend() { stop(); }

  // The sample titles, made once for every test of the build (the script skips what exists).
  static QString sampleMedia() {
    const QString dir = QStringLiteral(KELVO_BINARY_DIR) + "/sample-media";
    QProcess make;
    make.start(QStringLiteral(KELVO_SOURCE_DIR) + "/headend/make-sample-media", {dir});
    make.waitForFinished(600000);
    return dir;
  }

  bool start(const Options& options, QString* error) {
    const QString media = sampleMedia();
    media_ = media;
    QFile demo(QStringLiteral(KELVO_SOURCE_DIR) + "/headend/demo.conf");
    if (!demo.open(QIODevice::ReadOnly)) return fail(error, "headend/demo.conf missing");
    QString text = QString::fromUtf8(demo.readAll());
    text.replace(QRegularExpression("(?m)^(auth_port|http_port|port) = .*$"), "\\1 = 0");
    text.replace(QRegularExpression("(?m)^media = .*$"), "media = " + media);
    if (options.rvsRateKbps > 0)
      text.replace(QRegularExpression("(?m)^\\[rvs\\]$"), QStringLiteral("[rvs]\nrate = %1").arg(options.rvsRateKbps));
    if (options.ftpRateKBps > 0)
      text.replace(QRegularExpression("(?m)^\\[ftp\\]$"), QStringLiteral("[ftp]\nrate = %1").arg(options.ftpRateKBps));
    config_ = dir_.filePath("demo.conf");
    QFile out(config_);
    if (!out.open(QIODevice::WriteOnly)) return fail(error, "cannot write the configuration");
    out.write(text.toUtf8());
    out.close();
    database_ = dir_.filePath("demo.db");
    return launch(error);
  }

  // Starts the headend again on the same configuration and database (after stop()).
  bool launch(QString* error) {
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies takes its headend along instead of leaving it serving for ever.
    process_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_->start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-headend", {"--config", config_, "--database", database_});
    if (!process_->waitForStarted(30000)) return fail(error, "kelvo-headend did not start");
    output_.clear();
    waitUntil([&] {
      output_ += process_->readAll();
      return output_.contains("kelvo-headend: ready") || process_->state() == QProcess::NotRunning;
    }, 120000);
    const QString printed = QString::fromUtf8(output_);
    const auto settings = QRegularExpression("client settings: (.*)\\n").match(printed);
    if (!settings.hasMatch()) return fail(error, printed);
    clientSettings_ = settings.captured(1).split(' ', Qt::SkipEmptyParts);
    const auto web = QRegularExpression("web services on (\\S+)").match(printed);
    webBase = web.captured(1);
    return true;
  }

  void stop() {
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    process_->terminate();
    if (!process_->waitForFinished(30000)) process_->kill();
  }

  // "zelto.ini" for a player of this headend with its movie cache in movies.
  QByteArray zeltoIni(const QString& movies) const {
    QByteArray ini;
    for (const QString& kv : clientSettings_) ini += kv.toUtf8() + "\r\n";
    ini += "ZeltoPlayer.deliveryPassword=demo\r\n";
    ini += "ZeltoPlayer.path=" + movies.toUtf8() + "\r\n";
    return ini;
  }

  // The folder the FTP server serves (the sample media).
  QString downloads() const { return media_; }

  // The provider's records as the headend keeps them.
  int tokens(const char* user) { return store().account("demo", user).value_or(headend::Account{}).tokens; }
  int hits(const char* mediaId) { return store().hitCount("demo", mediaId); }

  QString webBase;

 private:
  headend::Store& store() {
    if (!store_) store_ = std::make_unique<headend::Store>(database_.toStdString());
    return *store_;
  }
  static bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
  }

  QTemporaryDir dir_;
  QString config_, database_, media_;
  std::unique_ptr<QProcess> process_;
  QByteArray output_;
  QStringList clientSettings_;
  std::unique_ptr<headend::Store> store_;
};

}  // namespace kelvotest
