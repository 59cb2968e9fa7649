// Recordings in the movie cache: safe names from any channel name, a second recording of the same
// minute beside the first, and the records the library lists.
#include "shell/library/Recordings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "winmsg/ViewerContract.h"

TEST(RecordingsTest, NamesAreTheChannelAndTheStartMadeSafeForAFile) {
  const QDateTime start(QDate(2026, 12, 13), QTime(20, 0, 41));
  const struct {
    const char* channel;
    const char* name;
  } cases[] = {
      {"Kelvo News", "Kelvo News 2026-12-13 20.00"},
      {"News/Sport: 24h", "News Sport 24h 2026-12-13 20.00"},
      {"../../etc/passwd", "etc passwd 2026-12-13 20.00"},
      {".hidden", "hidden 2026-12-13 20.00"},
      {"  tab\there\nand\x01 control  ", "tab here and control 2026-12-13 20.00"},
      {"", "Channel 2026-12-13 20.00"},
      {"...", "Channel 2026-12-13 20.00"},
      {"Ch\xc3\xa4nnel \xe2\x98\x85", "Ch\xc3\xa4nnel \xe2\x98\x85 2026-12-13 20.00"},
      {"a\\b*c?d\"e<f>g|h", "a b c d e f g h 2026-12-13 20.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Recordings::baseName(QString::fromUtf8(c.channel), start), QString::fromUtf8(c.name)) << c.channel;
  const QString longName = Recordings::baseName(QString(300, QLatin1Char('x')), start);
  EXPECT_EQ(longName.size(), Recordings::kMaxChannelChars + 17);
}

// Channel names of many bytes a character: the file can be made in a real folder, beside 99998
// others of its minute, and its channel part is the name's own start, cut between two characters.
TEST(RecordingsTest, ALongChannelNameIsCutToFitTheFileSystemInBytesBetweenTwoCharacters) {
  const QDateTime start(QDate(2026, 12, 13), QTime(20, 0));
  const QString devanagariSyllable = QString::fromUtf8("\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d");  // three letters and a virama
  const struct {
    const char* name;
    QString channel;
  } cases[] = {
      {"Korean", QString(100, QChar(0xD55C))},
      {"Chinese", QString(100, QChar(0x4E2D))},
      {"Devanagari", devanagariSyllable.repeated(25)},
      {"four-byte characters (surrogate pairs) across the hundredth", QStringLiteral("x") + QString::fromUcs4(U"\U0001F4FA").repeated(99)},
      {"Latin before Korean", QStringLiteral("News ") + QString(95, QChar(0xD55C))},
      {"letters with combining marks across the hundredth character", QStringLiteral("x") + QStringLiteral("e\u0301").repeated(80)},
  };
  QTemporaryDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString base = Recordings::baseName(c.channel, start);
    ASSERT_TRUE(base.endsWith(QStringLiteral(" 2026-12-13 20.00")));
    const QString channelPart = base.chopped(17);
    EXPECT_FALSE(channelPart.isEmpty());
    EXPECT_TRUE(c.channel.startsWith(channelPart)) << "cut inside a character";
    if (channelPart.size() < c.channel.size()) {
      // The next character would not have fit (nor may a combining mark be left behind).
      EXPECT_FALSE(c.channel.at(channelPart.size()).isLowSurrogate());
      EXPECT_NE(c.channel.at(channelPart.size()).category(), QChar::Mark_NonSpacing);
    }
    const QString fullest = base + QStringLiteral(" (99999)") + Recordings::kExtension;
    EXPECT_LE(QFile::encodeName(fullest).size(), Recordings::kMaxFileNameBytes);
    QFile made(QDir(dir.path()).filePath(fullest));
    EXPECT_TRUE(made.open(QIODevice::WriteOnly | QIODevice::NewOnly)) << made.errorString().toStdString();
  }
}

TEST(RecordingsTest, ASecondRecordingOfTheSameMinuteIsKeptBesideTheFirstAndBothAreListed) {
  QTemporaryDir dir;
  const QString base = QStringLiteral("Kelvo News 2026-12-13 20.00");
  EXPECT_EQ(Recordings::uniqueName(dir.path(), base), base);
  const auto make = [&](const QString& name) {
    QFile f(QDir(dir.path()).filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  make(base + Recordings::kExtension);
  EXPECT_EQ(Recordings::uniqueName(dir.path(), base), base + " (2)");
  make(base + " (2)" + Recordings::kExtension);
  EXPECT_EQ(Recordings::uniqueName(dir.path(), base), base + " (3)");
  // A downloaded title and a recording being started are not listed.
  make(QStringLiteral("title.wmv"));
  make(QString::fromStdString(winmsg::recordingWorkingName(12)));

  const QList<MediaInfo> listed = Recordings::inFolder(dir.path());
  ASSERT_EQ(listed.size(), 2);
  QStringList titles;
  for (const MediaInfo& m : listed) {
    EXPECT_TRUE(Recordings::isRecording(m));
    EXPECT_EQ(m.videoFileName(), m.mediaTitle + Recordings::kExtension) << "played from the movie cache";
    titles << m.mediaTitle;
  }
  titles.sort();
  EXPECT_EQ(titles, (QStringList{base, base + " (2)"}));
  EXPECT_FALSE(Recordings::isRecording(MediaInfo()));
}
