// Recordings in the movie cache: safe names from any channel name, a second recording of the same
// minute beside the first, and the records the library lists.
#include "shell/library/Recordings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
  make(QStringLiteral(".recording-12.ts"));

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
