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

#include "devkit/EventLoopWaits.h"
#include "devkit/LiveChildren.h"
#include "headend/store/Store.h"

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
    if (rvsd_) {
      rvsd_->kill();
      rvsd_->waitForFinished(10000);
    }
    if (!process_ || process_->state() == QProcess::NotRunning) return;
    process_->terminate();
    if (!process_->waitForFinished(30000)) process_->kill();
  }

  // The streaming server the headend started, killed as if it had crashed (connections drop at once).
  bool killStreaming(QString* error) {
    const qint64 headendPid = process_ ? process_->processId() : 0;
    const QList<pid_t> servers = liveChildren(headendPid, "kelvo-rvsd");
    const pid_t rvsd = servers.isEmpty() ? 0 : servers.last();
    if (rvsd == 0) return fail(error, "no kelvo-rvsd under the headend");
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(rvsd));
    if (!cmdline.open(QIODevice::ReadOnly)) return fail(error, "cannot read kelvo-rvsd's command line");
    rvsdArguments_.clear();
    for (const QByteArray& a : cmdline.readAll().split('\0'))
      if (!a.isEmpty()) rvsdArguments_ << QString::fromUtf8(a);
    const auto port = QRegularExpression("RVS server on rvs://[^:]+:(\\d+)/").match(QString::fromUtf8(output_));
    if (!port.hasMatch()) return fail(error, "the headend did not say its RVS port");
    const int at = int(rvsdArguments_.indexOf(QStringLiteral("--port")));
    if (at < 0 || at + 1 >= rvsdArguments_.size()) return fail(error, "kelvo-rvsd has no --port");
    rvsdArguments_[at + 1] = port.captured(1);  // the port it was given may be 0: bind the one it took
    ::kill(rvsd, SIGKILL);
    return waitUntil([&] {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(rvsd));
      if (!stat.open(QIODevice::ReadOnly)) return true;
      const QByteArray line = stat.readAll();
      return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";  // dead; the headend reaps it when it likes
    }, 10000) || fail(error, "kelvo-rvsd did not die");
  }

  // The streaming server back on the port it had, with the arguments it had.
  bool restartStreaming(QString* error) {
    if (rvsdArguments_.isEmpty()) return fail(error, "killStreaming first");
    rvsd_ = std::make_unique<QProcess>();
    rvsd_->setProcessChannelMode(QProcess::MergedChannels);
    rvsd_->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    rvsd_->start(rvsdArguments_.first(), rvsdArguments_.mid(1));
    QByteArray said;
    waitUntil([&] {
      said += rvsd_->readAll();
      return said.contains("listening on") || rvsd_->state() == QProcess::NotRunning;
    }, 30000);
    return said.contains("listening on") || fail(error, QString::fromUtf8(said));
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
  std::unique_ptr<QProcess> rvsd_;  // a streaming server started again by the test
  QStringList rvsdArguments_;
  QByteArray output_;
  QStringList clientSettings_;
  std::unique_ptr<headend::Store> store_;
};

}  // namespace kelvotest
