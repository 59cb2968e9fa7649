// Ends running viewer processes by executable name.
#include "shell/session/ProcessKiller.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A viewer gets this long to end on its own (closing its sound device) before it is killed.
constexpr int kGraceMs = 2000;

bool alive(pid_t pid) {
  // A zombie child still answers kill(0); its state in /proc tells the truth.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray line = stat.readAll();
  const qsizetype close = line.lastIndexOf(')');
  return close >= 0 && close + 2 < line.size() && line.at(close + 2) != 'Z';
}

}  // namespace

bool killProcessesByName(const QString& name) {
  const QString wanted = name.toLower();
  if (wanted.isEmpty()) return false;
  const uid_t me = getuid();
  const pid_t self = getpid();
  QList<pid_t> victims;
  const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& entry : entries) {
    bool ok = false;
    const pid_t pid = pid_t(entry.toInt(&ok));
    if (!ok || pid == self) continue;
    const QByteArray dir = "/proc/" + entry.toLatin1();
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0 || st.st_uid != me) continue;
    // The executable's own file name, not the command line the process may have rewritten.
    const QString exe = QFileInfo(QString::fromLatin1(dir + "/exe")).symLinkTarget();
    if (exe.isEmpty()) continue;
    QString file = QFileInfo(exe).fileName();
    file.remove(QStringLiteral(" (deleted)"));
    if (file.toLower().endsWith(wanted)) victims << pid;
  }
  for (pid_t pid : victims) ::kill(pid, SIGTERM);
  QElapsedTimer waited;
  waited.start();
  for (pid_t pid : victims) {
    while (alive(pid) && waited.elapsed() < kGraceMs) QThread::msleep(10);
    if (alive(pid)) ::kill(pid, SIGKILL);
  }
  return !victims.isEmpty();
}
