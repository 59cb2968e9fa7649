// The child processes of a process that run a given program and have not ended, read from /proc.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <sys/types.h>

namespace kelvotest {

inline QList<pid_t> liveChildren(qint64 parent, const QByteArray& program) {
  QList<pid_t> found;
  const QByteArray comm = "(" + program + ")";
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    // "pid (comm) state ppid ...": the name may hold spaces, so read from its closing parenthesis.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (rest.size() > 1 && rest[0] != "Z" && rest[1].toLongLong() == parent && line.contains(comm))
      found << pid_t(entry.toInt());
  }
  return found;
}

}  // namespace kelvotest
