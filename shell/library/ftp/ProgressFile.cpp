// The ".ini" progress file beside a download: the bytes of the video held so far, so that an
// interrupted download resumes where it stopped.
#include "shell/library/ftp/ProgressFile.h"

#include <QFile>
#include <cstdio>

namespace ProgressFile {

QString pathFor(const QString& videoPath) { return videoPath + QStringLiteral(".ini"); }

std::optional<qint64> read(const QString& progressPath) {
  QFile file(progressPath);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // A count has at most 19 digits; a longer first line is not ours.
  const QByteArray line = file.readLine(64);
  const QByteArray text = line.trimmed();
  bool ok = false;
  const qint64 bytes = text.toLongLong(&ok);
  if (!ok || bytes < 0) return std::nullopt;
  return bytes;
}

bool write(const QString& progressPath, qint64 bytes) {
  const QString temporary = progressPath + QStringLiteral(".part");
  {
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const QByteArray text = QByteArray::number(bytes) + "\r\n\r\n";
    if (file.write(text) != text.size()) {
      file.close();
      QFile::remove(temporary);
      return false;
    }
  }
  // rename(2) replaces the old file in one step; QFile::rename refuses an existing target.
  if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(progressPath).constData()) != 0) {
    QFile::remove(temporary);
    return false;
  }
  return true;
}

}  // namespace ProgressFile
