// The viewer child on QProcess: ended with SIGTERM (it closes its sound device cleanly) and killed
// if it has not gone after a grace period; a spare standing by takes the next start.
#include "shell/playback/WarmViewerSpawner.h"

#include <QDir>
#include <QFile>

#include <sys/wait.h>

#include <utility>

namespace {
// The viewer's option for standing by until its arguments come on its standard input.
const QString kStandby = QStringLiteral("--standby");

// Arguments a spare can be given one a line, the empty line ending them.
bool fitsLines(const QStringList& arguments) {
  for (const QString& a : arguments)
    if (a.isEmpty() || a.contains(u'\n')) return false;
  return true;
}

// Whether the process has not ended, asked of the kernel: QProcess learns of an end only when its
// notification has been handled, and a spare killed just before may not have been yet.
bool stillRuns(const QProcess& process) {
  const qint64 pid = process.processId();
  // Starting counts: its arguments wait in the pipe until it reads them, and a failed start is
  // reported as the viewer's.
  if (process.state() == QProcess::NotRunning || pid <= 0) return false;
  siginfo_t info{};
  // WNOWAIT: the end stays for QProcess to collect.
  return ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}
}  // namespace

WarmViewerSpawner::WarmViewerSpawner(QObject* parent) : ViewerSpawner(parent) {
  // The viewer's diagnostics go to its own "tmp.log"; its standard streams are not read. It writes
  // that file in its current folder, so the folder is the user's state folder rather than wherever
  // the shell happened to be started (often the home folder, or one that cannot be written).
  const QString state = qEnvironmentVariable("XDG_STATE_HOME", QDir::homePath() + QStringLiteral("/.local/state")) +
                        QStringLiteral("/kelvo");
  if (QDir().mkpath(state)) workingDirectory_ = state;
  kill_.setSingleShot(true);
  connect(&kill_, &QTimer::timeout, this, [this] {
    if (process_ && process_->state() != QProcess::NotRunning) process_->kill();
  });
  spareDue_.setSingleShot(true);
  connect(&spareDue_, &QTimer::timeout, this, &WarmViewerSpawner::startSpare);
}

WarmViewerSpawner::~WarmViewerSpawner() {
  // Nothing is reported, nor started, from here on.
  sparesEnded_ = true;
  spareDue_.stop();
  for (QProcess* p : {process_.get(), spare_.process.get()})
    if (p) p->disconnect(this);
  // The spare first: it only waits, and SIGKILL ends it at once.
  spare_.process.reset();
  // Never leave a viewer drawing into a window that is about to go.
  if (process_ && process_->state() != QProcess::NotRunning) {
    process_->terminate();
    if (!process_->waitForFinished(kGraceMs)) {
      process_->kill();
      process_->waitForFinished(kGraceMs);
    }
  }
}

std::unique_ptr<QProcess> WarmViewerSpawner::makeProcess() {
  auto process = std::make_unique<QProcess>();
  QProcess* p = process.get();
  p->setProcessChannelMode(QProcess::ForwardedChannels);
  p->setProcessEnvironment(environment());
  if (!workingDirectory_.isEmpty()) p->setWorkingDirectory(workingDirectory_);
  // Whichever role the process has when it reports: the viewer's reports are the launcher's, a
  // spare's mean only that it is gone.
  connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart) return;
    if (p == spare_.process.get()) {
      dropSpare();
      return;
    }
    if (p != process_.get() || !running_) return;
    running_ = false;
    kill_.stop();
    emit failedToStart(p->errorString());
  });
  connect(p, &QProcess::finished, this, [this, p] {
    if (p == spare_.process.get()) {
      dropSpare();
      return;
    }
    if (p != process_.get() || !running_) return;
    if (!handedToSpare_.isEmpty() && !stopRequested_) {
      // A spare that died with the arguments, never having answered: the start is made cold.
      const QStringList arguments = std::exchange(handedToSpare_, {});
      startCold(program_, arguments);
      return;
    }
    running_ = false;
    kill_.stop();
    emit ended(stopRequested_);
  });
  return process;
}

void WarmViewerSpawner::discard(std::unique_ptr<QProcess> process) {
  if (!process) return;
  QProcess* p = process.release();
  p->disconnect();
  if (p->state() != QProcess::NotRunning) p->kill();
  // Not deleted here: it may be the sender of the signal being handled. Its deletion reaps it.
  p->deleteLater();
}

QProcessEnvironment WarmViewerSpawner::environment() const {
  return environment_.isEmpty() ? QProcessEnvironment::systemEnvironment() : environment_;
}

void WarmViewerSpawner::setEnvironmentValue(const QString& name, const QString& value) {
  environment_ = environment();
  if (value.isEmpty())
    environment_.remove(name);
  else
    environment_.insert(name, value);
  // A spare keeps the environment it was started with: one from before the change is no use.
  if (spare_.process && spare_.environment != environment_) {
    dropSpare();
    if (!sparesEnded_ && !program_.isEmpty() && !spareDue_.isActive()) spareDue_.start(kSpareDelayMs);
  }
}

qint64 WarmViewerSpawner::spareProcessId() const { return spare_.process ? spare_.process->processId() : 0; }

void WarmViewerSpawner::start(const QString& program, const QStringList& arguments) {
  stopRequested_ = false;
  running_ = true;
  program_ = program;
  kill_.stop();
  handedToSpare_.clear();
  if (takeSpare(program, arguments))
    handedToSpare_ = arguments;
  else
    startCold(program, arguments);
  if (!sparesEnded_) spareDue_.start(kSpareDelayMs);
}

void WarmViewerSpawner::startCold(const QString& program, const QStringList& arguments) {
  discard(std::move(process_));
  process_ = makeProcess();
  // A viewer started cold reads the shell's own standard input, as it always has.
  process_->setInputChannelMode(QProcess::ForwardedInputChannel);
  process_->start(program, arguments);
}

bool WarmViewerSpawner::takeSpare(const QString& program, const QStringList& arguments) {
  const bool usable = spare_.process && stillRuns(*spare_.process) && spare_.program == program &&
                      spare_.environment == environment() && fitsLines(arguments);
  if (!usable) {
    dropSpare();
    return false;
  }
  discard(std::move(process_));
  process_ = std::move(spare_.process);
  spare_ = Spare{};
  QByteArray input;
  for (const QString& a : arguments) input += QFile::encodeName(a) + '\n';
  process_->write(input + '\n');
  process_->closeWriteChannel();
  return true;
}

void WarmViewerSpawner::startSpare() {
  if (sparesEnded_ || program_.isEmpty()) return;
  if (spare_.process && spare_.program == program_ && spare_.environment == environment()) return;
  dropSpare();
  spare_.process = makeProcess();
  spare_.program = program_;
  spare_.environment = spare_.process->processEnvironment();
  // Its standard input is a pipe of ours: the arguments come on it, and its end (ours closing it,
  // or the shell gone, even killed) ends a spare that was never used.
  spare_.process->start(program_, {kStandby});
}

void WarmViewerSpawner::dropSpare() {
  discard(std::move(spare_.process));
  spare_ = Spare{};
}

void WarmViewerSpawner::standBy(const QString& program) {
  if (sparesEnded_ || spare_.process || spareDue_.isActive()) return;
  if (program_.isEmpty()) program_ = program;
  spareDue_.start(kSpareDelayMs);
}

void WarmViewerSpawner::acknowledged() { handedToSpare_.clear(); }

void WarmViewerSpawner::endSpares() {
  sparesEnded_ = true;
  spareDue_.stop();
  dropSpare();
}

void WarmViewerSpawner::stop() {
  if (!running_) return;
  stopRequested_ = true;
  if (process_) process_->terminate();
  if (!kill_.isActive()) kill_.start(kGraceMs);
}
