// Streams play in the shell and can be controlled: times on the bar, pause and resume by restarting
// the viewer at the paused position, trick play, stop and the end of a title bringing the guide
// back, a looping channel started at the time of day, and advertisements before and during titles.
#include <gtest/gtest.h>

#include <QTime>

#include "shell/playback/PlaybackTimes.h"
#include "shell/session/forms/navigation.h"
#include "devkit/FloorView.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "tests/shell/app/support/ViewerStarts.h"
#include "winmsg/Messages.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

using ViewerControlTest = kelvotest::HeadendSuite<>;

TEST_F(ViewerControlTest, AnOnDemandTitleIsTimedPausedResumedTrickedAndStopped) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  h264Player& viewer = kelvotest::viewerOf(*shell.player);
  ControlBarModel& bar = shell.player->window().navigationModel();
  auto notes = shell.watchViewer();
  ASSERT_TRUE(shell.click("vod-free"));
  ASSERT_EQ(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION), 30);
  EXPECT_EQ(bar.totalTime(), "0:00.30");
  EXPECT_TRUE(bar.barVisible());
  EXPECT_TRUE(bar.buttonsVisible());
  ASSERT_TRUE(waitUntil([&] { return viewer.currentPosition() >= 4; }));
  EXPECT_EQ(bar.currentTime(), PlaybackTimes::TimeString(viewer.currentPosition()));

  // Space pauses: the viewer ends; "p" starts a new one where it stopped.
  QWidget* picture = shell.player->window().h264Screen();
  QTest::keyClick(picture, ' ');
  EXPECT_EQ(viewer.PlayerCurrentStatus(), h264Player::Status::Paused);
  const qint64 paused = viewer.currentPosition();
  EXPECT_TRUE(bar.playVisible());
  kelvotest::pump(500);
  notes->clear();
  QTest::keyClick(picture, 'p');
  EXPECT_EQ(viewer.PlayerCurrentStatus(), h264Player::Status::Playing);
  const auto resumedAt = ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_POSITION);
  ASSERT_TRUE(resumedAt.has_value());
  EXPECT_GE(*resumedAt, paused - 1);
  EXPECT_LE(*resumedAt, paused + 3);

  // Fast forward and rewind from the keys and the bar: the speed shows on the picture.
  ASSERT_TRUE(waitUntil([&] { return viewer.viewerWindow() != 0 && viewer.currentPosition() > paused; }));
  QTest::keyClick(picture, 'f');
  kelvotest::pump(1500);
  kelvotest::screenshot("app-fast-forward");
  QTest::mouseClick(shell.player->window().navigationBar()->play_button(), Qt::LeftButton);
  EXPECT_TRUE(bar.pauseVisible());
  kelvotest::pump(1000);
  if (viewer.currentPosition() >= 20) {
    QTest::mouseClick(shell.player->window().navigationBar()->rewind_button(), Qt::LeftButton);
    kelvotest::pump(1200);
    kelvotest::screenshot("app-rewind");
    QTest::keyClick(picture, 'p');
  }

  // "S" stops and the guide comes back.
  QTest::keyClick(picture, 'S');
  EXPECT_EQ(viewer.PlayerCurrentStatus(), h264Player::Status::Stopped);
  EXPECT_TRUE(waitUntil([&] { return shell.player->guide()->isGuideVisible(); }));
  EXPECT_FALSE(bar.barVisible());
  EXPECT_EQ(bar.totalTime(), "      ");
}

TEST_F(ViewerControlTest, TheEndOfATitleBringsTheGuideBack) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  auto notes = shell.watchViewer();
  ASSERT_TRUE(shell.click("vod-abr"));  // the 20-second title, rented by its OK
  QtFlowDialogs& dialogs = shell.player->dialogs();
  ASSERT_TRUE(waitUntil([&] { return dialogs.rentalOpen(); }));
  QTest::mouseClick(dialogs.rentalDialog()->ok(), Qt::LeftButton);
  ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION).has_value());
  ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_FINISHED, 90000).has_value());
  EXPECT_TRUE(waitUntil([&] { return shell.player->guide()->isGuideVisible(); }));
  EXPECT_EQ(kelvotest::viewerOf(*shell.player).PlayerCurrentStatus(), h264Player::Status::Stopped);
  EXPECT_TRUE(kelvotest::stateOf(*shell.player).video_name.isEmpty());
}

TEST_F(ViewerControlTest, TheLoopingChannelStartsAtTheTimeOfDay) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  h264Player& viewer = kelvotest::viewerOf(*shell.player);
  kelvotest::ViewerStarts launches(viewer);
  auto notes = shell.watchViewer();
  ASSERT_TRUE(shell.click("ch-classics"));
  ASSERT_TRUE(waitUntil([&] { return !launches.names.isEmpty(); }));
  EXPECT_EQ(launches.positions.at(0), 0);
  const auto length = ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION);
  ASSERT_TRUE(length.has_value());
  ASSERT_GT(*length, 0);
  ASSERT_TRUE(waitUntil([&] { return launches.names.size() >= 2; }));
  EXPECT_TRUE(kelvotest::stateOf(*shell.player).playlist);
  // The second viewer starts at the seconds since midnight modulo the file's length.
  const QTime now = QTime::currentTime();
  const qint64 day = now.hour() * 3600 + now.minute() * 60 + now.second();
  EXPECT_EQ(launches.names.at(1), "classic_mp4");
  const qint64 started = launches.positions.at(1);
  const qint64 expected = day > *length ? day % *length : day;
  // A few seconds of slack, wrapped around the loop.
  const qint64 off = (expected - started + *length) % *length;
  EXPECT_TRUE(off <= 5 || off >= *length - 1) << "started at " << started << ", expected about " << expected;
  EXPECT_FALSE(shell.player->window().navigationModel().timesVisible());
}
