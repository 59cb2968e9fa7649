// Section/key text files of the Windows profile format ("cookie.Coo"): names compared without case.
#include "shell/session/ProfileFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include "shell/session/PropertyLoader.h"

namespace ProfileFile {

namespace {

// A credentials file is tiny; past this it is not ours and is not read further.
constexpr qint64 kMaxFileBytes = 1 << 20;

// Reads at most kMaxFileBytes as UTF-8 and splits on CR, LF or CR LF. A file that cannot be
// opened, including a missing one, gives no lines, so readString falls back to its default and
// writeString starts from an empty list.
QStringList readLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return splitSettingsLines(QString::fromUtf8(f.read(kMaxFileBytes)));
}

// The section name of a "[name]" line, or a null string for other lines.
QString sectionOf(const QString& line) {
  // Trimming lets an indented header count. A line of just "[" is too short, and text after the
  // first ']' is ignored, so "[ Auth ] x" gives "Auth".
  const QString t = line.trimmed();
  if (t.size() < 2 || !t.startsWith(u'[')) return {};
  const qsizetype close = t.indexOf(u']');
  if (close < 0) return {};
  return t.mid(1, close - 1).trimmed();
}

// Only the text before the first '=' is the key, trimmed and compared without case, so "User =
// a=b" matches "user". A line without '=' never matches.
bool keyMatches(const QString& line, const QString& key) {
  const qsizetype eq = line.indexOf(u'=');
  return eq >= 0 && line.left(eq).trimmed().compare(key.trimmed(), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Each header switches inSection on or off, so a section that appears again later is searched too.
// The first matching key in any matching section wins.
QString readString(const QString& path, const QString& section, const QString& key, const QString& defaultValue) {
  bool inSection = false;
  for (const QString& line : readLines(path)) {
    const QString s = sectionOf(line);
    if (!s.isNull()) {
      inSection = s.compare(section, Qt::CaseInsensitive) == 0;
      continue;
    }
    if (!inSection || !keyMatches(line, key)) continue;
    QString value = line.mid(line.indexOf(u'=') + 1).trimmed();
    // Only one enclosing pair of the same quote is stripped: "\"abc\"" gives abc, while "'abc\""
    // is kept as it is.
    if (value.size() >= 2 && ((value.startsWith(u'"') && value.endsWith(u'"')) ||
                              (value.startsWith(u'\'') && value.endsWith(u'\''))))
      value = value.mid(1, value.size() - 2);
    // Trimming again after the cut keeps a cut that lands inside a run of blanks from leaving
    // blanks at the end.
    return value.left(kMaxValueChars).trimmed();
  }
  return defaultValue.left(kMaxValueChars).trimmed();
}

bool writeString(const QString& path, const QString& section, const QString& key, const QString& value) {
  QString clean = value;
  // Line breaks become blanks before the entry is built, so the entry stays a single line.
  clean.replace(u'\r', u' ').replace(u'\n', u' ');
  const QString entry = key + u'=' + clean;
  QStringList lines = readLines(path);

  // sectionStart is the header of the first matching section. insertAt follows its last non-blank
  // line, so a new key goes after the last entry and before any blank lines that separate it from
  // the next section.
  qsizetype sectionStart = -1, insertAt = -1;
  bool done = false;
  for (qsizetype i = 0; i < lines.size() && !done; ++i) {
    const QString s = sectionOf(lines[i]);
    if (!s.isNull()) {
      // Only the first matching section is searched; the scan stops at the next header.
      if (sectionStart >= 0) break;  // end of our section
      if (s.compare(section, Qt::CaseInsensitive) == 0) sectionStart = insertAt = i;
      continue;
    }
    if (sectionStart < 0) continue;
    if (keyMatches(lines[i], key)) {
      lines[i] = entry;
      done = true;
    } else if (!lines[i].trimmed().isEmpty()) {
      insertAt = i;
    }
  }
  if (!done) {
    if (sectionStart < 0) {
      lines << (u'[' + section + u']') << entry;
    } else {
      lines.insert(insertAt + 1, entry);
    }
  }
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // The lines are rejoined with CR LF plus a final CR LF. QSaveFile replaces the file only on
  // commit, so a failed write leaves the old file as it was.
  f.write((lines.join("\r\n") + "\r\n").toUtf8());
  return f.commit();
}

}  // namespace ProfileFile
