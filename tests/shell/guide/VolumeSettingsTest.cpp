// The sound settings file: defaults without a file, values kept across a save and a load, bad or
// out-of-range values, a folder that does not exist yet, and a place that cannot be written.
#include "shell/guide/VolumeSettings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "tests/shell/session/FileTestSupport.h"
#include "tests/shell/session/QtTestSupport.h"

TEST(VolumeSettingsTest, KeptAcrossRunsInAFolderMadeOnFirstSave) {
  kelvotest::coreApp();
  QTemporaryDir dir;
  const QString path = dir.filePath("config/kelvo/player.ini");
  VolumeSettings first(path);
  first.load();
  EXPECT_EQ(first.level(), 100);
  EXPECT_FALSE(first.muted());
  first.setLevel(35);
  first.setMuted(true);
  ASSERT_TRUE(first.save());

  VolumeSettings next(path);
  next.load();
  EXPECT_EQ(next.level(), 35);
  EXPECT_TRUE(next.muted());
}

TEST(VolumeSettingsTest, ValuesThatAreNotUsableLeaveTheDefaultsOrAreBroughtIntoRange) {
  kelvotest::coreApp();
  const struct {
    const char* file;
    int level;
    bool muted;
  } cases[] = {
      {"[sound]\nvolume=40\nmuted=true\n", 40, true},
      {"[sound]\nvolume=250\nmuted=false\n", 100, false},
      {"[sound]\nvolume=-20\n", 0, false},
      {"[sound]\nvolume=loud\nmuted=perhaps\n", 100, false},
      {"", 100, false},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath("player.ini");
    kelvotest::writeFile(path, c.file);
    VolumeSettings s(path);
    s.load();
    EXPECT_EQ(s.level(), c.level) << c.file;
    EXPECT_EQ(s.muted(), c.muted) << c.file;
  }
}

TEST(VolumeSettingsTest, APlaceThatCannotBeWrittenFailsTheSaveAndKeepsTheValues) {
  kelvotest::coreApp();
  QTemporaryDir dir;
  kelvotest::writeFile(dir.filePath("file"), "not a folder");
  VolumeSettings s(dir.filePath("file/kelvo/player.ini"));
  s.setLevel(20);
  EXPECT_FALSE(s.save());
  EXPECT_EQ(s.level(), 20);
}
