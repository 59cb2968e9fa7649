// A live channel whose streaming server crashes comes back by itself once the server is back:
// "Reconnecting…" on the picture meanwhile, no key pressed, no guide, no message.
#include <QLabel>

#include <gtest/gtest.h>

#include "devkit/FloorView.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "winmsg/Messages.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

using ReconnectTest = kelvotest::HeadendSuite<>;

TEST_F(ReconnectTest, ALiveChannelComesBackByItselfWhenItsServerReturns) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  auto notes = shell.watchViewer();
  ASSERT_TRUE(shell.click("ch-news"));
  ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION).has_value());
  ASSERT_TRUE(waitUntil([&] { return shell.pictureColours() > 20; }, 20000));

  StreamReconnect& reconnect = kelvotest::reconnectOf(*shell.player);
  const QLabel* note = shell.player->window().findChild<QLabel*>(QStringLiteral("pictureNote"));
  ASSERT_NE(note, nullptr);
  QString error;
  ASSERT_TRUE(headend->killStreaming(&error)) << error.toStdString();
  ASSERT_TRUE(waitUntil([&] { return reconnect.state() != StreamReconnect::State::Idle; }, 30000));
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), QString::fromUtf8(StreamReconnect::kNote));
  // A few attempts fail while the server is away; playback is still the channel's, not the guide's.
  ASSERT_TRUE(waitUntil([&] { return reconnect.attempts() >= 2; }, 30000));
  kelvotest::screenshot("app-reconnecting");
  EXPECT_FALSE(shell.player->guide()->isGuideVisible());
  EXPECT_EQ(kelvotest::viewerOf(*shell.player).PlayerCurrentStatus(), h264Player::Status::Playing);

  const int attemptsBefore = reconnect.attempts();
  notes->clear();
  ASSERT_TRUE(headend->restartStreaming(&error)) << error.toStdString();
  ASSERT_TRUE(waitUntil([&] { return reconnect.state() == StreamReconnect::State::Idle; }, 60000));
  EXPECT_GT(reconnect.attempts(), attemptsBefore);
  EXPECT_FALSE(note->isVisible());
  ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION).has_value());
  EXPECT_TRUE(waitUntil([&] { return shell.pictureColours() > 20; }, 20000));
  kelvotest::screenshot("app-reconnected");
  EXPECT_FALSE(shell.player->guide()->isGuideVisible());
  EXPECT_EQ(kelvotest::stateOf(*shell.player).video_name, "Kelvo News");
}
