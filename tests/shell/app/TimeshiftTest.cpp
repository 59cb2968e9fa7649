// Pausing live television in the real shell on the headend's live channel: Space holds the picture
// while the viewer keeps the channel in its timeshift store, p plays on from the paused picture
// with the bar about ten seconds behind live, Left winds back, End returns to live; a 5 s store
// drops its oldest part while paused, and a channel change discards the store.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>

#include "devkit/FloorView.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "tests/shell/app/support/ViewerFolders.h"
#include "winmsg/Messages.h"

using kelvotest::ShellUnderTest;
using kelvotest::ViewerFolders;
using kelvotest::waitUntil;

namespace {

// The latest picture clock (ms) the viewer reported after `from` notices of the spy.
std::optional<qint64> clockAfter(const QSignalSpy& spy, qsizetype from) {
  std::optional<qint64> clock;
  for (qsizetype i = from; i < spy.size(); ++i)
    if (spy.at(i).at(0).toULongLong() == winmsg::WM_VIEWER_TIMESHIFT_CLOCK) clock = spy.at(i).at(1).toLongLong();
  return clock;
}

std::optional<qint64> firstClockAfter(const QSignalSpy& spy, qsizetype from) {
  for (qsizetype i = from; i < spy.size(); ++i)
    if (spy.at(i).at(0).toULongLong() == winmsg::WM_VIEWER_TIMESHIFT_CLOCK) return spy.at(i).at(1).toLongLong();
  return std::nullopt;
}

// "-0:10" as seconds; -1 for anything else.
int behindSeconds(const QString& text) {
  const QStringList parts = text.mid(1).split(QLatin1Char(':'));
  if (!text.startsWith(QLatin1Char('-')) || parts.size() != 2) return -1;
  return parts.at(0).toInt() * 60 + parts.at(1).toInt();
}

}  // namespace

using TimeshiftTest = kelvotest::HeadendSuite<>;

TEST_F(TimeshiftTest, PausedChannelPlaysOnFromThePausedPictureRewindsAndReturnsToLive) {
  ViewerFolders folders("");
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  PlayerAssembly& player = *shell.player;
  h264Player& viewer = kelvotest::viewerOf(player);
  auto notices = shell.watchViewer();
  ASSERT_TRUE(shell.playLiveChannel("ch-news"));
  kelvotest::pump(2000);
  const quint64 started = viewer.runNumber();
  const winmsg::Handle viewerWindow = viewer.viewerWindow();
  QWidget* picture = player.window().h264Screen();
  navigation* bar = player.window().navigationBar();
  ASSERT_NE(bar, nullptr);

  QTest::keyClick(picture, Qt::Key_Space);
  EXPECT_EQ(viewer.PlayerCurrentStatus(), h264Player::Status::Paused);
  kelvotest::pump(500);
  const std::optional<qint64> paused = clockAfter(*notices, 0);
  ASSERT_TRUE(paused);
  kelvotest::pump(9500);
  EXPECT_EQ(viewer.viewerWindow(), viewerWindow) << "the same viewer holds the picture";
  EXPECT_GT(shell.pictureColours(), 20) << "the paused picture stays on the screen";
  // The bar over the paused channel, as the subscriber brings it up with the mouse.
  QTest::mouseMove(picture, picture->rect().center());
  QTest::mouseMove(picture, picture->rect().center() + QPoint(0, 40));
  ASSERT_TRUE(waitUntil([&] { return bar->isVisible() && bar->timeshift()->isVisible(); }, 5000));
  const int behind = behindSeconds(bar->behind_live()->text());
  EXPECT_GE(behind, 8) << bar->behind_live()->text().toStdString();
  EXPECT_LE(behind, 12) << bar->behind_live()->text().toStdString();
  EXPECT_TRUE(bar->live_button()->isEnabled());
  kelvotest::screenshot("app-timeshift-paused");

  const qsizetype beforeResume = notices->size();
  QTest::keyClick(picture, 'p');
  EXPECT_EQ(viewer.PlayerCurrentStatus(), h264Player::Status::Playing);
  ASSERT_TRUE(waitUntil([&] { return firstClockAfter(*notices, beforeResume).has_value(); }, 5000));
  EXPECT_NEAR(double(*firstClockAfter(*notices, beforeResume)), double(*paused), 600.0)
      << "play goes on from the paused picture";
  kelvotest::pump(2000);
  EXPECT_GT(*clockAfter(*notices, beforeResume), *paused + 1000) << "and on";
  EXPECT_NEAR(double(viewer.behindLiveMs()), 10000.0, 2500.0) << "still about ten seconds behind live";
  EXPECT_EQ(viewer.runNumber(), started) << "no new viewer";

  // Two steps back, once more than that is kept: about thirty seconds behind live.
  ASSERT_TRUE(waitUntil([&] { return viewer.storedSpanMs() > 33000; }, 30000));
  QTest::keyClick(picture, Qt::Key_Left);
  QTest::keyClick(picture, Qt::Key_Left);
  EXPECT_TRUE(waitUntil([&] { return viewer.behindLiveMs() > 25000; }, 10000)) << viewer.behindLiveMs();

  EXPECT_LT(viewer.behindLiveMs(), 36000);

  QTest::keyClick(picture, Qt::Key_End);
  EXPECT_TRUE(waitUntil([&] { return viewer.behindLiveMs() < 1500; }, 10000)) << viewer.behindLiveMs();
  EXPECT_TRUE(waitUntil([&] { return !bar->live_button()->isEnabled(); }, 3000)) << "at the live point";
  EXPECT_EQ(viewer.runNumber(), started);
  EXPECT_EQ(viewer.viewerWindow(), viewerWindow);
}

TEST_F(TimeshiftTest, AFiveSecondStoreDropsItsOldestPartWhilePausedAndAChannelChangeDiscardsIt) {
  // No memory part: the store keeps everything on its file, and plays from it.
  ViewerFolders folders("timeshiftSeconds=5\ntimeshiftMemoryMegabytes=0\n");
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  PlayerAssembly& player = *shell.player;
  h264Player& viewer = kelvotest::viewerOf(player);
  ASSERT_TRUE(shell.playLiveChannel("ch-news"));
  QWidget* picture = player.window().h264Screen();

  QTest::keyClick(picture, Qt::Key_Space);
  kelvotest::pump(9000);
  EXPECT_GT(viewer.behindLiveMs(), 6000);
  // About five seconds: the live point's own delay is measured while the channel plays.
  EXPECT_LE(viewer.storedSpanMs(), 6500) << "no more than about five seconds kept";
  const QStringList pausedStore = folders.openStoreFiles();
  ASSERT_EQ(pausedStore.size(), 1) << "the older part is on the file";
  EXPECT_EQ(folders.namedFiles(), QStringList()) << "the store's file has no name";

  const quint64 run = viewer.runNumber();
  QTest::keyClick(picture, Qt::Key_PageDown);
  ASSERT_TRUE(waitUntil([&] { return viewer.runNumber() > run && viewer.timeshiftAvailable(); }, 30000));
  EXPECT_EQ(kelvotest::stateOf(player).playing.iptvID, "ch-sports");
  EXPECT_EQ(viewer.PlayerCurrentStatus(), h264Player::Status::Playing);
  EXPECT_TRUE(waitUntil([&] { return viewer.storedSpanMs() > 0; }, 20000));
  EXPECT_TRUE(waitUntil([&] { return viewer.behindLiveMs() < 1500; }, 10000)) << "the new channel plays at its live point";
  EXPECT_FALSE(folders.openStoreFiles().contains(pausedStore.first())) << "the paused channel's store went with its viewer";
  kelvotest::viewerOf(player).stopPlaying();
  EXPECT_TRUE(waitUntil([&] { return folders.openStoreFiles().isEmpty(); }, 10000)) << "and the last one with its viewer";
  EXPECT_EQ(folders.namedFiles(), QStringList());
}
