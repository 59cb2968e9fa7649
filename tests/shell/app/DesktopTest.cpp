// The shell on the desktop's bus: a title playing is a media player there (its status, its title
// and length), a PlayPause call from the bus pauses it, and the screen saver is held off exactly
// while it plays.
#include <gtest/gtest.h>

#include "devkit/FloorView.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "tests/shell/desktop/support/BusCalls.h"
#include "tests/shell/desktop/support/FakeScreenSaver.h"
#include "tests/shell/desktop/support/PrivateSessionBus.h"
#include "winmsg/Messages.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

using DesktopTest = kelvotest::HeadendSuite<>;

namespace {
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.kelvo");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
}  // namespace

TEST_F(DesktopTest, APlayingTitleIsAMediaPlayerOnTheBusAndHoldsOffTheScreenSaver) {
  kelvotest::PrivateSessionBus bus;
  ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
  FakeScreenSaver screenSaver(bus.connect("screensaver"));
  ASSERT_TRUE(screenSaver.publish());
  const QDBusConnection client = bus.connect("client");

  ShellUnderTest shell;
  shell.tune = [&](PlayerAssembly::Options& o) { o.desktopBusAddress = bus.address(); };
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  auto status = [&] { return kelvotest::getProperty(client, kService, kPath, kPlayer, "PlaybackStatus").toString(); };
  ASSERT_TRUE(waitUntil([&] { return status() == "Stopped"; }));
  EXPECT_TRUE(screenSaver.inhibits.empty());

  ASSERT_TRUE(shell.openPage("catalogue.html"));
  auto notes = shell.watchViewer();
  ASSERT_TRUE(shell.click("vod-free"));
  const auto length = ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION);
  ASSERT_TRUE(length.has_value());
  ASSERT_TRUE(waitUntil([&] { return status() == "Playing"; }));
  const QVariantMap metadata = kelvotest::getProperty(client, kService, kPath, kPlayer, "Metadata").toMap();
  EXPECT_EQ(metadata.value("xesam:title").toString(), kelvotest::stateOf(*shell.player).video_name);
  EXPECT_FALSE(metadata.value("xesam:title").toString().isEmpty());
  EXPECT_EQ(metadata.value("mpris:length").toLongLong(), *length * 1000000);
  ASSERT_TRUE(waitUntil([&] { return screenSaver.inhibits.size() == 1; }));
  EXPECT_EQ(screenSaver.inhibits.at(0).application, "Kelvo Player");

  // A media key: the desktop calls PlayPause.
  const QDBusMessage reply = kelvotest::callMethod(client, kService, kPath, kPlayer, "PlayPause");
  EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage);
  ASSERT_TRUE(waitUntil([&] {
    return kelvotest::viewerOf(*shell.player).PlayerCurrentStatus() == h264Player::Status::Paused;
  }));
  EXPECT_TRUE(waitUntil([&] { return status() == "Paused"; }));
  ASSERT_TRUE(waitUntil([&] { return screenSaver.uninhibits.size() == 1; }));
  EXPECT_EQ(screenSaver.uninhibits.at(0), screenSaver.inhibits.at(0).cookie);
}
