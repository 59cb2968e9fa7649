// The sound keys in the real shell with the real viewer, its sound written to a file by SDL's disk
// driver: "-" lowers the level heard, "m" makes it silent, the wheel moves it too, "i" toggles the
// statistics, and the level and mute are there again in the next run before any sound plays.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <cmath>

#include "devkit/FloorView.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "winmsg/Messages.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

namespace {

// The viewer's sound: 16-bit stereo at 48 kHz.
constexpr qint64 kBytesPerSecond = 48000 * 2 * 2;

// Sets variables for the test's lifetime (the viewers it starts inherit them).
class Environment {
 public:
  void set(const char* name, const QByteArray& value) {
    saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    qputenv(name, value);
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->wasSet) qputenv(it->name, it->value);
      else qunsetenv(it->name);
    }
  }

 private:
  struct Saved {
    const char* name;
    QByteArray value;
    bool wasSet;
  };
  QList<Saved> saved_;
};

qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }

// Root mean square of the 16-bit samples in the file's bytes [from, from + length).
double rms(const QString& path, qint64 from, qint64 length) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || !f.seek(from & ~qint64(3))) return -1;
  const QByteArray bytes = f.read(length & ~qint64(3));
  const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
  const qsizetype n = bytes.size() / 2;
  if (n == 0) return -1;
  double sum = 0;
  for (qsizetype i = 0; i < n; ++i) sum += double(samples[i]) * samples[i];
  return std::sqrt(sum / double(n));
}

// The level of the half second written after at least settleSeconds more of sound came.
double levelAfter(const QString& path, double settleSeconds) {
  const qint64 from = fileSize(path) + qint64(settleSeconds * kBytesPerSecond);
  if (!waitUntil([&] { return fileSize(path) >= from + kBytesPerSecond / 2; }, 30000)) return -1;
  return rms(path, from, kBytesPerSecond / 2);
}

void turnWheel(QWidget* w, int eighths) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent wheel(at, w->mapToGlobal(at), QPoint(), QPoint(0, eighths), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
}

}  // namespace

using VolumeTest = kelvotest::HeadendSuite<>;

TEST_F(VolumeTest, TheLevelDropsThenMuteIsSilenceAndBothAreKeptForTheNextRun) {
  QTemporaryDir dir;
  Environment env;
  // Both runs keep the level in the same user settings file.
  const QString settings = dir.filePath("config/kelvo/player.ini");
  auto sameSettings = [&](PlayerAssembly::Options& o) { o.volumeSettingsPath = settings; };
  env.set("SDL_AUDIODRIVER", "disk");
  const QString sound = dir.filePath("sound.raw");
  env.set("SDL_DISKAUDIOFILE", sound.toUtf8());

  {
    ShellUnderTest shell;
    shell.tune = sameSettings;
    ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
    PlayerAssembly& player = *shell.player;
    EXPECT_EQ(player.volume().level(), 100);
    ASSERT_TRUE(shell.click("ch-news"));
    ASSERT_TRUE(waitUntil([&] { return fileSize(sound) > 3 * kBytesPerSecond; }, 60000));
    const double full = levelAfter(sound, 0.5);
    ASSERT_GT(full, 1000) << "the channel's tone at full level";

    QWidget* picture = player.window().h264Screen();
    for (int i = 0; i < 10; ++i) QTest::keyClick(picture, '-');
    EXPECT_EQ(player.volume().level(), 50);
    kelvotest::pump(600);
    kelvotest::screenshot("app-volume-shown");
    const double half = levelAfter(sound, 1.0);
    EXPECT_GT(half, 0) << "still heard at 50";
    EXPECT_LT(half, 0.75 * full) << "quieter at 50";

    QTest::keyClick(picture, 'm');
    EXPECT_TRUE(player.volume().muted());
    EXPECT_EQ(levelAfter(sound, 1.0), 0.0) << "muted is silence";

    // One notch of the wheel: a level change that also ends the mute.
    turnWheel(picture, 120);
    EXPECT_EQ(player.volume().level(), 55);
    EXPECT_FALSE(player.volume().muted());
    EXPECT_GT(levelAfter(sound, 1.0), 0);
    QTest::keyClick(picture, 'm');

    // "i" shows the statistics, lower case only ("I" stops).
    QTest::keyClick(picture, 'i');
    EXPECT_TRUE(kelvotest::viewerOf(player).statistics());
    kelvotest::pump(1500);
    kelvotest::screenshot("app-statistics-shown");
    QTest::keyClick(picture, 'i');
    EXPECT_FALSE(kelvotest::viewerOf(player).statistics());
    kelvotest::viewerOf(player).stopPlaying();
  }

  // The next run starts muted at 55: its first viewer plays nothing but silence.
  QFile::remove(sound);
  ShellUnderTest next;
  next.tune = sameSettings;
  ASSERT_TRUE(next.signIn(*headend, "demo", "demo"));
  EXPECT_EQ(next.player->volume().level(), 55);
  EXPECT_TRUE(next.player->volume().muted());
  ASSERT_TRUE(next.click("ch-news"));
  ASSERT_TRUE(waitUntil([&] { return fileSize(sound) > 3 * kBytesPerSecond; }, 60000));
  EXPECT_EQ(rms(sound, 0, fileSize(sound)), 0.0);
}
