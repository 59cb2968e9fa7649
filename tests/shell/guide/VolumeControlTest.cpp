// The sound keys and the wheel: steps of five within 0..100, mute and unmute, the same level and
// mute for the viewer (shown on its picture) and the local player, kept in the settings file.
#include "shell/guide/VolumeControl.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <utility>

#include "shell/guide/VolumeSettings.h"
#include "shell/local/NullMediaControl.h"

namespace {

struct Rig {
  explicit Rig(int level = 100, bool muted = false) {
    settings.setLevel(level);
    settings.setMuted(muted);
    control = std::make_unique<VolumeControl>(
        settings,
        [this](int level, bool muted, bool show) {
          streamLevel = level;
          QString s = QString::number(level);
          if (muted) s += " muted";
          if (show) s += " shown";
          sent << s;
        },
        &local);
  }
  // What the stream viewer was given since the last look: "level" or "level muted", with "shown"
  // when its picture shows it.
  QStringList received() { return std::exchange(sent, {}); }

  QTemporaryDir dir;
  VolumeSettings settings{dir.filePath("kelvo/player.ini")};
  NullMediaControl local;
  QStringList sent;
  int streamLevel = -1;
  std::unique_ptr<VolumeControl> control;
};

}  // namespace

TEST(VolumeControlTest, KeysAndWheelMoveTheLevelInStepsWithinRange) {
  const struct {
    const char* what;
    int start;
    QStringList keys;
    int wheel;
    int level;
  } cases[] = {
      {"plus", 50, {"+"}, 0, 55},
      {"equals is plus", 50, {"="}, 0, 55},
      {"minus twice", 50, {"-", "-"}, 0, 40},
      {"not above 100", 98, {"+"}, 0, 100},
      {"not below 0", 3, {"-", "-"}, 0, 0},
      {"two wheel notches up", 50, {}, 2, 60},
      {"three down", 50, {}, -3, 35},
  };
  for (const auto& c : cases) {
    Rig r(c.start);
    r.received();  // what the start applied
    for (const QString& k : c.keys) EXPECT_TRUE(r.control->key(k)) << c.what;
    if (c.wheel) r.control->wheel(c.wheel);
    EXPECT_EQ(r.control->level(), c.level) << c.what;
    EXPECT_EQ(r.streamLevel, c.level) << c.what;
    EXPECT_EQ(r.local.volume(), c.level) << c.what;
    const QStringList got = r.received();
    ASSERT_FALSE(got.isEmpty()) << c.what;
    EXPECT_EQ(got.last(), QStringLiteral("%1 shown").arg(c.level)) << c.what;
  }
  Rig r;
  for (const char* other : {"s", "x", "1", "", "++"}) EXPECT_FALSE(r.control->key(other)) << other;
}

TEST(VolumeControlTest, MuteTogglesAndAChangeOfLevelUnmutes) {
  Rig r(60);
  EXPECT_EQ(r.received(), QStringList({"60"}));
  EXPECT_TRUE(r.control->key("m"));
  EXPECT_TRUE(r.control->muted());
  EXPECT_TRUE(r.local.mute());
  EXPECT_TRUE(r.control->key("M"));
  EXPECT_FALSE(r.local.mute());
  r.control->toggleMute();
  r.control->change(-5);
  EXPECT_FALSE(r.control->muted());
  EXPECT_EQ(r.received(), QStringList({"60 muted shown", "60 shown", "60 muted shown", "55 shown"}));
}

TEST(VolumeControlTest, TheSavedLevelAppliesAtStartQuietlyAndEveryChangeIsKept) {
  Rig r(30, true);
  // At start: both players get the saved sound, the running viewer without showing it.
  EXPECT_EQ(r.received(), QStringList({"30 muted"}));
  EXPECT_EQ(r.local.volume(), 30);
  EXPECT_TRUE(r.local.mute());

  r.control->key("+");
  VolumeSettings again(r.settings.path());
  again.load();
  EXPECT_EQ(again.level(), 35);
  EXPECT_FALSE(again.muted());
  r.control->key("m");
  again.load();
  EXPECT_TRUE(again.muted());
}
