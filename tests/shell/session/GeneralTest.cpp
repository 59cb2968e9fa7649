// Duration text, NUL cutting and the file and folder tests of the shell's helper module.
#include "shell/session/General.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Texts are matched exactly, trailing space included; zero and negative hours both give the
// seconds-only text.
TEST(General, DurationText) {
  struct Case {
    double hours;
    const char* text;
  } cases[] = {
      {1.5, "1 Hour(s) 30 Minutes) "},
      {24, "1 Day "},
      {0, "0 Second(s)"},
      {-2, "0 Second(s)"},
      {48.5, "2 Days 30 Minutes) "},
      {25.0 + 1.0 / 60 + 1.5 / 3600, "1 Days 1 Hour(s) 1 Minutes) 1.5 Seconds) "},
      {10.0 / 3600, "10 Seconds) "},
  };
  for (const auto& c : cases) EXPECT_EQ(General::durationText(c.hours), QString(c.text)) << c.hours;
}

TEST(General, CutAtNulShortensTheArgumentToo) {
  // 256 NUL characters with "abc" written over the first three.
  QString buffer(256, QChar(u'\0'));
  buffer.replace(0, 3, QStringLiteral("abc"));
  EXPECT_EQ(General::cutAtNul(buffer), QStringLiteral("abc"));
  // The argument itself is shortened as well, not just the returned copy.
  EXPECT_EQ(buffer, QStringLiteral("abc"));
  QString plain = QStringLiteral("no nul");
  EXPECT_EQ(General::cutAtNul(plain), QStringLiteral("no nul"));
}

TEST(General, FileAndFolderTests) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("movie.mp4");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();

  EXPECT_TRUE(General::isFile(file));
  EXPECT_FALSE(General::isFile(dir.path()));
  EXPECT_FALSE(General::isFile(dir.filePath("missing")));
  EXPECT_FALSE(General::isFile(QString()));
  EXPECT_TRUE(General::folderExists(dir.path()));
  EXPECT_FALSE(General::folderExists(file));

  // `FileExists` joins the folder and the name and writes the full path back into `name`.
  QString name = QStringLiteral("movie.mp4");
  EXPECT_TRUE(General::FileExists(name, dir.path() + "/"));
  EXPECT_EQ(name, file);
  QString folderName = QString();
  // An empty name leaves only the folder path, which does not count as a file.
  EXPECT_FALSE(General::FileExists(folderName, dir.path() + "/"));
}

TEST(General, CreatePathAddsSeparatorAndParents) {
  QTemporaryDir dir;
  QString path = dir.filePath("a/b/c");
  EXPECT_TRUE(General::CreatePath(path));
  // `CreatePath` appends a trailing separator to its argument.
  EXPECT_EQ(path, dir.filePath("a/b/c/"));
  EXPECT_TRUE(QDir(path).exists());

  // A file standing where a folder should go: the creation fails and says so.
  QFile f(dir.filePath("blocked"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QString blocked = dir.filePath("blocked/sub");
  // "blocked" is a file, so its "sub" folder cannot be created.
  EXPECT_FALSE(General::CreatePath(blocked));
}
