// The ".pos" bookmark beside a title of the movie cache: the position to resume from, in whole seconds.
#include "shell/local/Bookmark.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace Bookmark {

namespace {
// Far longer than any number of seconds; a longer first line is not a bookmark.
constexpr qint64 kLongestLine = 64;
}  // namespace

QString fileFor(const QString& mediaFile) { return mediaFile + QStringLiteral(".pos"); }

std::optional<QString> readPosition(const QString& bookmarkFile) {
  QFile f(bookmarkFile);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray raw = f.read(kLongestLine + 1);
  const qsizetype end = raw.indexOf('\n');
  if (end >= 0) raw.truncate(end);
  if (raw.size() > kLongestLine) return std::nullopt;
  const QString line = QString::fromLatin1(raw).trimmed();
  bool ok = false;
  const double seconds = line.toDouble(&ok);
  if (!ok || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
  return line;
}

bool write(const QString& mediaFile, qint64 seconds) {
  // Written beside the bookmark and renamed over it: a reader sees the old or the new file, and a
  // link planted in the bookmark's place is replaced, never followed.
  const QString target = fileFor(mediaFile);
  QTemporaryFile f(target + QStringLiteral(".XXXXXX"));
  if (!f.open()) return false;
  const QByteArray text = QByteArray::number(seconds) + "\r\n";
  if (f.write(text) != text.size() || !f.flush() || ::fsync(f.handle()) != 0) return false;
  const QByteArray from = QFile::encodeName(f.fileName());
  if (std::rename(from.constData(), QFile::encodeName(target).constData()) != 0) return false;
  f.setAutoRemove(false);
  return true;
}

bool remove(const QString& mediaFile) {
  const QString path = fileFor(mediaFile);
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return true;
  if (info.isDir()) return false;
  return QFile::remove(path);
}

}  // namespace Bookmark
