// What a process of the player holds in memory, read from /proc.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace shellbench {

// Proportional set size of a process in KiB (0 when it cannot be read).
inline long pssKiB(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("Pss:")) return line.mid(4).trimmed().split(' ').value(0).toLong();
  return 0;
}

}  // namespace shellbench
