// The progress file: its count, read back the way a resume reads it, and its replacement in one step.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/library/ftp/ProgressFile.h"

namespace {
void put(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}
}  // namespace

TEST(ProgressFileTest, ReadsTheFirstLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath("movie.mp4.ini");
  struct Case {
    QByteArray text;
    std::optional<qint64> bytes;
  } cases[] = {
      {"1000000\r\n\r\n", 1000000}, {"  1000000  \r\n", 1000000},   {"4500000000\r\n\r\n", Q_INT64_C(4500000000)},
      {"abc\r\n", std::nullopt},    {"12abc\r\n", std::nullopt},    {"", std::nullopt},
      {"-5\r\n", std::nullopt},     {"\r\n1000\r\n", std::nullopt},  // only the first line counts
  };
  for (const Case& c : cases) {
    put(path, c.text);
    EXPECT_EQ(ProgressFile::read(path), c.bytes) << c.text.toStdString();
  }
  EXPECT_EQ(ProgressFile::read(dir.filePath("missing.ini")), std::nullopt);
}

TEST(ProgressFileTest, WriteReplacesTheCountAndLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const QString path = ProgressFile::pathFor(dir.filePath("movie.mp4"));
  EXPECT_EQ(path, dir.filePath("movie.mp4.ini"));
  ASSERT_TRUE(ProgressFile::write(path, 5));
  ASSERT_TRUE(ProgressFile::write(path, Q_INT64_C(4500000000)));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "4500000000\r\n\r\n");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"movie.mp4.ini"});
}

TEST(ProgressFileTest, AFailedWriteKeepsTheOldCount) {
  QTemporaryDir dir;
  const QString path = dir.filePath("movie.mp4.ini");
  ASSERT_TRUE(ProgressFile::write(path, 1000));
  // A folder where the temporary file would go makes the write fail (even for root).
  ASSERT_TRUE(QDir(dir.path()).mkpath("movie.mp4.ini.part/x"));
  EXPECT_FALSE(ProgressFile::write(path, 2000));
  EXPECT_EQ(ProgressFile::read(path), 1000);
}
