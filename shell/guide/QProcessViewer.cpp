// The viewer child on QProcess: ended with SIGTERM (it closes its sound device cleanly) and killed
// if it has not gone after a grace period.
#include "shell/guide/QProcessViewer.h"

#include <QDir>

QProcessViewer::QProcessViewer(QObject* parent) : ViewerProcess(parent) {
  // The viewer's diagnostics go to its own "tmp.log"; its standard streams are not read. It writes
  // that file in its current folder, so the folder is the user's state folder rather than wherever
  // the shell happened to be started (often the home folder, or one that cannot be written).
  process_.setProcessChannelMode(QProcess::ForwardedChannels);
  const QString state = qEnvironmentVariable("XDG_STATE_HOME", QDir::homePath() + QStringLiteral("/.local/state")) +
                        QStringLiteral("/kelvo");
  if (QDir().mkpath(state)) process_.setWorkingDirectory(state);
  process_.setInputChannelMode(QProcess::ForwardedInputChannel);
  kill_.setSingleShot(true);
  connect(&kill_, &QTimer::timeout, this, [this] {
    if (process_.state() != QProcess::NotRunning) process_.kill();
  });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart || !running_) return;
    running_ = false;
    kill_.stop();
    emit failedToStart(process_.errorString());
  });
  connect(&process_, &QProcess::finished, this, [this] {
    if (!running_) return;
    running_ = false;
    kill_.stop();
    emit ended(stopRequested_);
  });
}

QProcessViewer::~QProcessViewer() {
  // Never leave a viewer drawing into a window that is about to go.
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    if (!process_.waitForFinished(kGraceMs)) {
      process_.kill();
      process_.waitForFinished(kGraceMs);
    }
  }
}

void QProcessViewer::setEnvironmentValue(const QString& name, const QString& value) {
  QProcessEnvironment env = process_.processEnvironment().isEmpty() ? QProcessEnvironment::systemEnvironment()
                                                                     : process_.processEnvironment();
  if (value.isEmpty())
    env.remove(name);
  else
    env.insert(name, value);
  process_.setProcessEnvironment(env);
}

void QProcessViewer::start(const QString& program, const QStringList& arguments) {
  stopRequested_ = false;
  running_ = true;
  process_.start(program, arguments);
}

void QProcessViewer::stop() {
  if (!running_) return;
  stopRequested_ = true;
  process_.terminate();
  if (!kill_.isActive()) kill_.start(kGraceMs);
}
