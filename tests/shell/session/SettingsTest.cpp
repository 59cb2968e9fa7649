// Reading and writing "zelto.ini": the reading rules, defaults, Save and the move of the cache folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/session/DataPathChange.h"
#include "shell/session/PlayerProperties.h"
#include "shell/session/PropertyLoader.h"
#include "shell/session/ShellPaths.h"

namespace {

// Open and write are not checked. A failed write therefore shows up later as a mismatching read,
// not here.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes, const char* name = "zelto.ini") {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// A file that cannot be opened gives an empty array.
QByteArray readFile(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

}  // namespace

// Each case loads one text and looks up one key with the default DEF. Lines end at LF, CR or CRLF,
// and only spaces are trimmed from the ends of a line, not tabs. The first = splits key from
// value, and a leading apostrophe makes a comment. Lines without = are skipped, the first
// duplicate wins and keys match case exactly.
TEST(PropertyLoader, ReadingRules) {
  struct Case {
    const char* what;
    QByteArray text;
    const char* key;
    const char* expected;  // nullptr: the default
  } cases[] = {
      {"plain", "a=1\r\n", "a", "1"},
      {"lf and cr line ends", "a=1\nb=2\rc=3", "c", "3"},
      {"blanks stripped around the line", "   a=1   \n", "a", "1"},
      {"tabs are not stripped", "\ta=1\n", "a", nullptr},
      {"blank before = belongs to the key", "a =1\n", "a", nullptr},
      {"blank after = belongs to the value", "a= 1\n", "a", " 1"},
      {"value keeps later =", "a=x=y\n", "a", "x=y"},
      {"comment", "'a=1\n", "a", nullptr},
      {"no = ignored", "a\n", "a", nullptr},
      {"first occurrence wins", "a=1\na=2\n", "a", "1"},
      {"case matters", "A=1\n", "a", nullptr},
      {"empty value", "a=\n", "a", ""},
  };
  for (const auto& c : cases) {
    PropertyLoader l;
    l.loadText(c.text);
    EXPECT_EQ(l.getString(c.key, "DEF"), c.expected ? QString::fromUtf8(c.expected) : QString("DEF")) << c.what;
  }
}

// The comment line is neither stored nor counted. The 25 key lines therefore fill 20 slots with k1
// to k20, and k21 to k25 are dropped, so k23 falls back to "d".
TEST(PropertyLoader, OnlyTwentyPairsCountAndCommentsDoNot) {
  QByteArray text = "'k99=comment\n";
  for (int i = 1; i <= 25; ++i) text += "k" + QByteArray::number(i) + "=v" + QByteArray::number(i) + "\n";
  PropertyLoader l;
  l.loadText(text);
  EXPECT_EQ(l.count(), 20);
  EXPECT_EQ(l.getString("k20", "d"), "v20");
  EXPECT_EQ(l.getString("k23", "d"), "d");
  EXPECT_EQ(l.getString("k99", "d"), "d");
}

TEST(PropertyLoader, IntegerConversion) {
  struct Case {
    const char* value;
    qint16 expected;
  } cases[] = {
      {"80", 80},     {" 12 ", 12},  {"2.5", 2},     {"3.5", 4},     {"-32768", -32768},
      {"32767", 32767}, {"32768", 83}, {"-32769", 83}, {"abc", 83},    {"", 83},
      {"1e3", 1000},  {"inf", 83},   {"32767.5", 83},
  };
  for (const auto& c : cases) {
    PropertyLoader l;
    l.loadText(QByteArray("ZeltoPlayer.stopMappedKey=") + c.value + "\n");
    EXPECT_EQ(l.getInteger("ZeltoPlayer.stopMappedKey", 83), c.expected) << c.value;
  }
}

// Keys in the file come back as written, and absent keys give their defaults: empty strings, 80
// for play/pause and 70 for fast forward. A value that is not a number falls back as well.
TEST(PlayerProperties, LoadsKeysWithDefaults) {
  QTemporaryDir dir;
  const QString path = writeFile(dir,
                                 "ZeltoAuthServer.URL=auth.example:9000\r\n"
                                 "ZeltoPlayer.lostpassword=http://lost\r\n"
                                 "ZeltoPlayer.language=kr\r\n"  // capital P: not the language key
                                 "ZeltoPlayer.path=/data/zelto\r\n"
                                 "ZeltoPlayer.stopMappedKey=letters\r\n"
                                 "ZeltoPlayer.rewindMappedKey=90\r\n"
                                 "ZeltoPlayer.deliveryServer=ftp.example\r\n"
                                 "ZeltoPlayer.deliveryPort=40123\r\n"
                                 "ZeltoPlayer.addressPassphrase=another phrase\r\n");
  PlayerProperties p;
  p.load(path);
  EXPECT_EQ(p.addressPassphrase(), "another phrase");
  EXPECT_EQ(p.authServerURL(), "auth.example:9000");
  EXPECT_EQ(p.userregistration(), "");
  EXPECT_EQ(p.lostpassword(), "http://lost");
  EXPECT_EQ(p.language(), "");
  // Loading adds a trailing slash to the media path.
  EXPECT_EQ(p.mediaPath(), "/data/zelto/");
  // "letters" does not parse as a number, so the stop key keeps its default of 83.
  EXPECT_EQ(p.stopKey(), 83);
  EXPECT_EQ(p.rewindKey(), 90);
  EXPECT_EQ(p.playPauseKey(), 80);
  EXPECT_EQ(p.fastForwardKey(), 70);
  EXPECT_EQ(p.getDeliveryServer().serverURL(), "ftp.example");
  EXPECT_EQ(p.getDeliveryServer().Port(), 40123);  // the ports a system hands out lie high
  // No account name is in the file, so the default applies.
  EXPECT_EQ(p.getDeliveryServer().accountName(), "anonymous");

  // After two additions, getDeliveryServer returns the first server added, not the one loaded from
  // the file or the later addition.
  DeliveryServerInfo added("first.example");
  p.addDeliveryServer(added);
  p.addDeliveryServer(DeliveryServerInfo("second.example"));
  EXPECT_EQ(p.getDeliveryServer().serverURL(), "first.example");
}

// A file that cannot be opened leaves every value at its default.
TEST(PlayerProperties, MissingFileAndEmptyPath) {
  PlayerProperties p;
  p.load("/nonexistent/zelto.ini");
  EXPECT_EQ(p.mediaPath(), ShellPaths::defaultMediaPath());
  EXPECT_TRUE(p.mediaPath().endsWith('/'));
  EXPECT_EQ(p.getDeliveryServer().serverURL(), DeliveryServerInfo::kDefaultHost);
  EXPECT_EQ(p.addressPassphrase(), PlayerProperties::kDefaultAddressPassphrase);

  QTemporaryDir dir;
  // Loading the same object again replaces its values. An empty path stays empty: no slash is
  // added and no default is used.
  p.load(writeFile(dir, "ZeltoPlayer.path=\n"));
  EXPECT_EQ(p.mediaPath(), "");
}

// A long run of arbitrary bytes is followed by a key line whose value is not valid UTF-8. Loading
// must finish, and neither key may get a number out of it.
TEST(PlayerProperties, BinaryGarbageGivesDefaults) {
  QTemporaryDir dir;
  QByteArray garbage;
  for (int i = 0; i < 200000; ++i) garbage += char((i * 7919) % 251);
  garbage += "\nZeltoPlayer.stopMappedKey=\xff\xfe\n";
  PlayerProperties p;
  p.load(writeFile(dir, garbage));
  EXPECT_EQ(p.stopKey(), 83);
  EXPECT_EQ(p.playPauseKey(), 80);
}

// Save writes the auth server URL and the media path first, in that order, then the file's other
// lines in their old order, comments included. The two keys' old lines are dropped, and every line
// ends in CRLF.
TEST(PlayerProperties, SaveWritesTheTwoKeysFirstAndKeepsOtherLines) {
  QTemporaryDir dir;
  const QString path = writeFile(dir,
                                 "'my comment\r\n"
                                 "ZeltoPlayer.path=/old/\r\n"
                                 "Zeltoplayer.language=kr\r\n"
                                 "ZeltoAuthServer.URL=old-host\r\n");
  PlayerProperties p;
  p.load(path);
  p.setAuthServerURL("new-host");
  // setMediaPath adds the trailing slash, as the saved text shows.
  p.setMediaPath("/new/zelto");
  ASSERT_TRUE(p.Save(path));
  EXPECT_EQ(readFile(path),
            "ZeltoAuthServer.URL=new-host\r\nZeltoPlayer.path=/new/zelto/\r\n'my comment\r\nZeltoplayer.language=kr\r\n");
  PlayerProperties again;
  again.load(path);
  // The key written with a lower-case p is read as the language, unlike the capital-P key in the
  // earlier test.
  EXPECT_EQ(again.language(), "kr");
  EXPECT_EQ(again.mediaPath(), "/new/zelto/");
}

// In the arguments seen here, the third flag means a download is running and the optional fifth
// means a recording is running. Either one refuses the move with its own text and leaves the media
// path as it was.
TEST(DataPathChange, MovesBelowTheNewVolumeAndSaves) {
  QTemporaryDir dir;
  const QString settings = writeFile(dir, "ZeltoAuthServer.URL=auth.example\r\n");
  PlayerProperties p;
  p.load(settings);
  p.setMediaPath("/home/u/.local/share/zelto/");

  auto refused = changeDataPath(p, dir.path(), true, settings);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.message, "Can't perform this function, please wait for the current download to complete.");
  EXPECT_EQ(p.mediaPath(), "/home/u/.local/share/zelto/");
  // Nor while a channel is recorded into the cache: the recording would be lost to the library.
  auto recording = changeDataPath(p, dir.path(), false, settings, true);
  EXPECT_FALSE(recording.ok);
  EXPECT_EQ(recording.message, movingWhileRecordingText());
  EXPECT_EQ(p.mediaPath(), "/home/u/.local/share/zelto/");

  // On success, the whole old media path is placed under the new root and the folder is created.
  // The settings file is then saved with the auth URL and the new path.
  const QString root = dir.filePath("volume");
  QDir().mkpath(root);
  auto moved = changeDataPath(p, root, false, settings);
  ASSERT_TRUE(moved.ok) << moved.message.toStdString();
  const QString expected = root + "/home/u/.local/share/zelto/";
  EXPECT_EQ(p.mediaPath(), expected);
  EXPECT_TRUE(QDir(expected).exists());
  EXPECT_EQ(moved.message, "The Movies will now be stored in " + root);
  EXPECT_EQ(readFile(settings), ("ZeltoAuthServer.URL=auth.example\r\nZeltoPlayer.path=" + expected + "\r\n").toUtf8());
}

// A plain file named blocker stands where the new root should be, so no folder can be created
// below it.
TEST(DataPathChange, FolderThatCannotBeMadeIsReportedAndNotSaved) {
  QTemporaryDir dir;
  const QString settings = writeFile(dir, "x=1\r\n");
  // The file holds the text "file", and its name is blocker.
  writeFile(dir, "file", "blocker");
  PlayerProperties p;
  p.setMediaPath("/zelto/");
  auto r = changeDataPath(p, dir.filePath("blocker"), false, settings);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Can not create path");
  // A failed move saves nothing.
  EXPECT_EQ(readFile(settings), "x=1\r\n");
  // The cache stays where it works until the new folder does.
  EXPECT_EQ(p.mediaPath(), "/zelto/");
}
