// The manual page and `kelvo-player --help` list every key, option, file, setting and environment
// variable the README tells the subscriber of: what the README lists is read from it, so a key or a
// file added there and forgotten in the manual page shows here.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>

namespace {

QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Text compared without its layout: no whitespace, quotes or roff escapes, so a README cell and
// the manual's or the help's wrapped lines of the same words are equal.
QString squash(QString text) {
  text.replace(QStringLiteral("\\-"), QStringLiteral("-")).replace(QStringLiteral("\\&"), QString());
  text.remove(QLatin1Char('"')).remove(QLatin1Char('`'));
  text.remove(QRegularExpression(QStringLiteral("(^|\\n)\\.[A-Z]{1,2}\\b")));
  return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The text between the line `from` and the next line matching `next` (or the end).
QString between(const QString& text, const QString& from, const QRegularExpression& next) {
  const qsizetype start = text.indexOf(from);
  if (start < 0) return {};
  const QRegularExpressionMatch end = next.match(text, start + from.size());
  return text.mid(start, end.hasMatch() ? end.capturedStart() - start : -1);
}

QStringList backticked(const QString& text) {
  QStringList found;
  for (const auto& m : QRegularExpression(QStringLiteral("`([^`]+)`")).globalMatch(text)) found << m.captured(1);
  return found;
}

// The rows of the first table after `heading`, each as its cells.
QList<QStringList> tableAfter(const QString& text, const QString& heading) {
  QList<QStringList> rows;
  const QStringList lines = between(text, heading, QRegularExpression(QStringLiteral("\\n#"))).split('\n');
  for (const QString& line : lines) {
    if (!line.startsWith('|')) {
      if (!rows.isEmpty()) break;
      continue;
    }
    QStringList cells = line.split('|');
    cells = cells.mid(1, cells.size() - 2);
    for (QString& c : cells) c = c.trimmed();
    if (!cells.isEmpty() && !cells[0].startsWith(QStringLiteral("---"))) rows << cells;
  }
  if (!rows.isEmpty()) rows.removeFirst();  // the header
  return rows;
}

// What the README's part for the subscriber lists.
struct Listed {
  QStringList keys;         // the first cells of the keys table, word for word
  QStringList options;      // --help, --version
  QStringList names;        // settings, files and folders, as written
  QStringList environment;  // the variables the folders are named by
};

Listed readme() {
  const QString all = readText(QStringLiteral(KELVO_SOURCE_DIR "/README.md"));
  const QString part = between(all, QStringLiteral("## For the subscriber"), QRegularExpression(QStringLiteral("\\n## ")));
  const QRegularExpression fenced(QStringLiteral("```\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
  const QString prose = QString(part).remove(fenced);
  Listed l;
  for (const QStringList& row : tableAfter(part, QStringLiteral("### Keys and mouse"))) l.keys << row.value(0);
  // Every table of settings (its first column is "key"), and the settings shown as lines of their file.
  for (const auto& table : QRegularExpression(QStringLiteral("\\n\\| key \\|[^\\n]*\\n(?:\\|[^\\n]*\\n)+")).globalMatch(part))
    for (const QString& line : table.captured(0).split('\n').mid(3)) l.names << backticked(line.section('|', 1, 1));
  for (const auto& code : fenced.globalMatch(part))
    for (const QString& line : code.captured(1).split('\n', Qt::SkipEmptyParts))
      if (QRegularExpression(QStringLiteral("^(\\[\\w+\\]|\\w+=.*)$")).match(line).hasMatch())
        l.names << line.section('=', 0, 0);
  // Where things are kept: the files and folders (not the places they usually are, under "~").
  for (const QStringList& row : tableAfter(part, QStringLiteral("### Where things are kept")))
    for (const QString& name : backticked(row.join(' ')))
      if (!name.startsWith('~') && (name.contains('/') || name.contains('.'))) l.names << name;
  for (const QString& name : backticked(prose)) {
    if (name.startsWith('$')) {
      l.names << name;
      l.environment << QRegularExpression(QStringLiteral("^\\$(\\w+)")).match(name).captured(1);
    }
    for (const auto& option : QRegularExpression(QStringLiteral("(?:^| )(--[a-z-]+)")).globalMatch(name))
      l.options << option.captured(1);
  }
  l.names.removeDuplicates();
  l.environment.removeDuplicates();
  l.options.removeDuplicates();
  return l;
}

// The manual page's term lines (after .TP), as text.
QSet<QString> manualTerms(const QString& manual) {
  QSet<QString> terms;
  const QStringList lines = manual.split('\n');
  for (qsizetype i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == QStringLiteral(".TP")) terms << squash(lines[i + 1]);
  return terms;
}

QStringList missing(const QStringList& wanted, const QString& in) {
  QStringList gone;
  const QString text = squash(in);
  for (const QString& w : wanted)
    if (!text.contains(squash(w))) gone << w;
  return gone;
}

}  // namespace

TEST(Usage, TheManualPageAndTheHelpListWhatTheReadmeLists) {
  const Listed listed = readme();
  // The README's own layout: a change there that leaves this test reading nothing must show.
  ASSERT_GE(listed.keys.size(), 15) << listed.keys.join(" | ").toStdString();
  for (const char* name : {"timeshiftSeconds", "bitrateBackUp", "ZeltoAuthServer.URL", "cookie.Coo", "$XDG_CACHE_HOME/kelvo/"})
    ASSERT_TRUE(listed.names.contains(QString::fromLatin1(name))) << name << " in " << listed.names.join(' ').toStdString();
  ASSERT_TRUE(listed.environment.contains(QStringLiteral("XDG_CACHE_HOME")));
  ASSERT_EQ(listed.options.join(' ').toStdString(), "--help --version");

  const QString manual = readText(QStringLiteral(KELVO_SOURCE_DIR "/dist/kelvo-player.1.in"));
  ASSERT_FALSE(manual.isEmpty());
  QProcess player;
  player.start(QStringLiteral(KELVO_BIN_DIR "/kelvo-player"), {QStringLiteral("--help")});
  ASSERT_TRUE(player.waitForFinished(30000));
  ASSERT_EQ(player.exitCode(), 0);
  const QString help = QString::fromUtf8(player.readAllStandardOutput());

  const struct {
    const char* name;
    QString text;
    QString keys, options, environment;  // the sections
    std::function<bool(const QString& key)> hasKeyEntry;
  } sources[] = {
      {"manual page", manual, between(manual, ".SH KEYS", QRegularExpression("\\n\\.SH ")),
       between(manual, ".SH OPTIONS", QRegularExpression("\\n\\.SH ")),
       between(manual, ".SH ENVIRONMENT", QRegularExpression("\\n\\.SH ")),
       [terms = manualTerms(manual)](const QString& key) { return terms.contains(squash(key)); }},
      {"--help", help, between(help, "\nKeys:\n", QRegularExpression("\\n\\S")),
       between(help, "\nOptions:\n", QRegularExpression("\\n\\S")),
       between(help, "\nEnvironment:\n", QRegularExpression("\\n\\S")),
       [lines = help.split('\n')](const QString& key) {
         return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.trimmed() == key; });
       }},
  };
  for (const auto& s : sources) {
    SCOPED_TRACE(s.name);
    QStringList keysWithoutEntry;
    for (const QString& key : listed.keys)
      if (!s.hasKeyEntry(key)) keysWithoutEntry << key;
    EXPECT_EQ(keysWithoutEntry.join(" | ").toStdString(), "") << "keys without an entry of their own";
    EXPECT_EQ(missing(listed.keys, s.keys).join(" | ").toStdString(), "") << "keys outside the keys section";
    EXPECT_EQ(missing(listed.options, s.options).join(" | ").toStdString(), "") << "options";
    EXPECT_EQ(missing(listed.names, s.text).join(" | ").toStdString(), "") << "settings, files and folders";
    EXPECT_EQ(missing(listed.environment, s.environment).join(" | ").toStdString(), "") << "environment variables";
  }
}
