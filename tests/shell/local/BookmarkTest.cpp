// Reading, writing and deleting the ".pos" bookmark of a title.
#include "shell/local/Bookmark.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/shell/session/QtTestSupport.h"

namespace {
void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}  // namespace

TEST(Bookmark, FileIsTheMediaPathWithPos) {
  EXPECT_EQ(Bookmark::fileFor("/c/film.mp4"), QString("/c/film.mp4.pos"));
}

TEST(Bookmark, FirstLineMustBeANumberOfSeconds) {
  QTemporaryDir dir;
  const QString pos = dir.filePath("film.mp4.pos");
  struct Case {
    QByteArray content;
    std::optional<QString> position;
  } cases[] = {
      {"125\r\n", "125"},
      {"125", "125"},
      {" 42 \n7\n", "42"},
      {"12.5\r\n\r\n", "12.5"},
      {"0\r\n", "0"},
      {"abc\r\n", std::nullopt},
      {"12abc\r\n", std::nullopt},
      {"-5\r\n", std::nullopt},
      {"inf\r\n", std::nullopt},
      {"nan\r\n", std::nullopt},
      {"1e999\r\n", std::nullopt},
      {"\r\n125\r\n", std::nullopt},
      {"", std::nullopt},
      {QByteArray(100, '1'), std::nullopt},
  };
  for (const auto& c : cases) {
    writeFile(pos, c.content);
    EXPECT_EQ(Bookmark::readPosition(pos), c.position) << c.content.toStdString();
  }
  EXPECT_EQ(Bookmark::readPosition(dir.filePath("missing.pos")), std::nullopt);
  EXPECT_EQ(Bookmark::readPosition(dir.path()), std::nullopt);
}

TEST(Bookmark, WriteReplacesTheWholeFileAndReadsBack) {
  QTemporaryDir dir;
  const QString media = dir.filePath("film.mp4");
  writeFile(Bookmark::fileFor(media), "99999999999 and an old long line\r\nsecond\r\n");
  ASSERT_TRUE(Bookmark::write(media, 73));
  EXPECT_EQ(readFile(Bookmark::fileFor(media)), QByteArray("73\r\n"));
  EXPECT_EQ(Bookmark::readPosition(Bookmark::fileFor(media)), QString("73"));
}

TEST(Bookmark, WriteReplacesAPlantedLinkInsteadOfFollowingIt) {
  QTemporaryDir dir;
  const QString media = dir.filePath("film.mp4");
  const QString victim = dir.filePath("victim.txt");
  writeFile(victim, "keep me");
  ASSERT_TRUE(QFile::link(victim, Bookmark::fileFor(media)));
  ASSERT_TRUE(Bookmark::write(media, 10));
  EXPECT_EQ(readFile(victim), QByteArray("keep me"));
  EXPECT_FALSE(QFileInfo(Bookmark::fileFor(media)).isSymLink());
  EXPECT_EQ(readFile(Bookmark::fileFor(media)), QByteArray("10\r\n"));
}

TEST(Bookmark, WriteIntoAMissingFolderFails) {
  QTemporaryDir dir;
  EXPECT_FALSE(Bookmark::write(dir.filePath("no/such/folder/film.mp4"), 5));
}

TEST(Bookmark, RemoveDeletesTheBookmarkOnly) {
  QTemporaryDir dir;
  const QString media = dir.filePath("film.mp4");
  writeFile(media, "video");
  writeFile(Bookmark::fileFor(media), "5\r\n");
  EXPECT_TRUE(Bookmark::remove(media));
  EXPECT_FALSE(QFileInfo::exists(Bookmark::fileFor(media)));
  EXPECT_TRUE(QFileInfo::exists(media));
  EXPECT_TRUE(Bookmark::remove(media)) << "nothing to delete is no failure";
}
