// Recordings of live channels in the movie cache: names, records and the ones a folder holds.
#include "shell/library/Recordings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// The longest start of text that is at most maxChars characters and maxBytes bytes as a file name,
// cut only between two characters as a reader sees them (never inside a surrogate pair, a UTF-8
// sequence, or between a letter and its combining marks).
QString cutToFit(const QString& text, int maxChars, int maxBytes) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
  qsizetype fits = 0;
  for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
    if (at > maxChars || QFile::encodeName(text.left(at)).size() > maxBytes) break;
    fits = at;
  }
  return text.left(fits);
}

}  // namespace

namespace Recordings {

QString baseName(const QString& channel, const QDateTime& start) {
  QString safe;
  safe.reserve(channel.size());
  for (const QChar c : channel) {
    // Separators, control characters and the characters other systems refuse in a name become blanks.
    const bool bad = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                     QStringLiteral("/\\:*?\"<>|").contains(c);
    safe += bad || c.isSpace() ? QLatin1Char(' ') : c;
  }
  safe = safe.simplified();
  // No hidden file, no "." or ".." of its own.
  while (safe.startsWith(QLatin1Char('.')) || safe.startsWith(QLatin1Char(' '))) safe.remove(0, 1);
  safe = cutToFit(safe, kMaxChannelChars, kMaxFileNameBytes - kNameSuffixBytes).trimmed();
  if (safe.isEmpty()) safe = QStringLiteral("Channel");
  return safe + QLatin1Char(' ') + start.toString(QStringLiteral("yyyy-MM-dd HH.mm"));
}

QString uniqueName(const QString& folder, const QString& base) {
  const QDir dir(folder);
  QString name = base;
  for (int n = 2; QFileInfo::exists(dir.filePath(name + QLatin1String(kExtension))); ++n)
    name = QStringLiteral("%1 (%2)").arg(base).arg(n);
  return name;
}

MediaInfo record(const QString& name) {
  MediaInfo m;
  m.remoteFileName = name;
  m.localFileName = name;
  m.mediaTitle = name;
  m.streamtype = QLatin1String(kStreamType);
  m.setFileExtension(QLatin1String(kExtension));
  return m;
}

bool isRecording(const MediaInfo& media) {
  return media.streamtype == QLatin1String(kStreamType) && media.fileExtension() == QLatin1String(kExtension);
}

QList<MediaInfo> inFolder(const QString& folder) {
  QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*") + QLatin1String(kExtension)},
                                                  QDir::Files | QDir::Readable);
  std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
    return a.birthTime().isValid() && b.birthTime().isValid() ? a.birthTime() < b.birthTime()
                                                              : a.lastModified() < b.lastModified();
  });
  QList<MediaInfo> out;
  const qsizetype cut = qsizetype(qstrlen(kExtension));
  for (const QFileInfo& f : files) out.append(record(f.fileName().chopped(cut)));
  return out;
}

}  // namespace Recordings
