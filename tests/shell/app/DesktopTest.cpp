// The shell on the desktop's bus: a title playing is a media player there (its status, its title
// and length), a PlayPause call from the bus pauses it, and the screen saver is held off exactly
// while it plays; a live channel is a track of its own, and every jump in its store is told.
#include <gtest/gtest.h>

#include <QDBusObjectPath>
#include <QTest>

#include "devkit/FloorView.h"
#include "shell/desktop/MprisPlayerState.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "tests/shell/app/support/ViewerFolders.h"
#include "tests/shell/desktop/support/BusCalls.h"
#include "tests/shell/desktop/support/FakeScreenSaver.h"
#include "tests/shell/desktop/support/PlayerSignals.h"
#include "tests/shell/desktop/support/PrivateSessionBus.h"
#include "winmsg/Messages.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

using DesktopTest = kelvotest::HeadendSuite<>;

namespace {
const QString kService = QStringLiteral("org.mpris.MediaPlayer2.kelvo");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

QString trackOf(const QVariantMap& metadata) { return metadata.value("mpris:trackid").value<QDBusObjectPath>().path(); }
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

// A desktop widget follows a live channel: a track named after the channel, pause and play from the
// bus, the abilities announced as they come (channel up and down, seeking in the store), each jump
// in the store told with where it lands, and the next channel another track.
TEST_F(DesktopTest, ALiveChannelIsATrackOfItsOwnAndEveryJumpInItsStoreIsTold) {
  kelvotest::ViewerFolders folders("");
  kelvotest::PrivateSessionBus bus;
  ASSERT_TRUE(bus.ok()) << bus.error().toStdString();
  const QDBusConnection client = bus.connect("client");
  kelvotest::PlayerSignals widget;
  ASSERT_TRUE(widget.listen(client, kService));

  ShellUnderTest shell;
  shell.tune = [&](PlayerAssembly::Options& o) { o.desktopBusAddress = bus.address(); };
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  PlayerAssembly& player = *shell.player;
  h264Player& viewer = kelvotest::viewerOf(player);
  auto property = [&](const char* name) { return kelvotest::getProperty(client, kService, kPath, kPlayer, name); };
  auto call = [&](const char* method, const QVariantList& args = {}) {
    EXPECT_EQ(kelvotest::callMethod(client, kService, kPath, kPlayer, method, args).type(), QDBusMessage::ReplyMessage)
        << method;
  };
  ASSERT_TRUE(waitUntil([&] { return property("PlaybackStatus") == "Stopped"; }));
  EXPECT_EQ(trackOf(property("Metadata").toMap()), MprisPlayerState::kNoTrack);

  ASSERT_TRUE(shell.playLiveChannel("ch-news"));
  const QString news = kelvotest::stateOf(player).playing.mediaTitle;
  ASSERT_FALSE(news.isEmpty());
  ASSERT_TRUE(waitUntil([&] { return property("PlaybackStatus") == "Playing"; }));
  const QVariantMap newsMetadata = property("Metadata").toMap();
  const QString newsTrack = trackOf(newsMetadata);
  EXPECT_NE(newsTrack, MprisPlayerState::kNoTrack);
  EXPECT_EQ(newsMetadata.value("xesam:title"), news);
  EXPECT_EQ(newsMetadata.value("xesam:album"), news);
  ASSERT_TRUE(waitUntil([&] { return widget.announced("CanSeek", true) && widget.announced("CanGoNext", true); }))
      << "the store and the guide's channels are announced as they come";
  EXPECT_TRUE(widget.announced("CanGoPrevious", true));

  call("Pause");
  ASSERT_TRUE(waitUntil([&] { return widget.announced("PlaybackStatus", "Paused"); }));
  EXPECT_EQ(viewer.PlayerCurrentStatus(), h264Player::Status::Paused);
  call("Play");
  ASSERT_TRUE(waitUntil([&] { return property("PlaybackStatus") == "Playing"; }));

  // Ten seconds back from the bus, once more than that is kept; the End key back to live.
  ASSERT_TRUE(waitUntil([&] { return viewer.storedSpanMs() > 20000; }, 40000));
  const qlonglong before = property("Position").toLongLong();
  call("Seek", {qlonglong(-10000000)});
  ASSERT_TRUE(waitUntil([&] { return widget.seeked.size() == 1; }));
  EXPECT_NEAR(double(widget.seeked[0]), double(before - 10000000), 2500000.0);
  EXPECT_TRUE(waitUntil([&] { return viewer.behindLiveMs() > 7000; }, 10000)) << viewer.behindLiveMs();
  QTest::keyClick(player.window().h264Screen(), Qt::Key_End);
  ASSERT_TRUE(waitUntil([&] { return widget.seeked.size() == 2; }));
  EXPECT_NEAR(double(widget.seeked[1]), double(viewer.storedSpanMs()) * 1000, 2500000.0) << "the live point";
  EXPECT_TRUE(waitUntil([&] { return viewer.behindLiveMs() < 1500; }, 10000)) << viewer.behindLiveMs();

  // The next channel from the bus: another track, named after it.
  const std::size_t changesBefore = widget.changes.size();
  call("Next");
  ASSERT_TRUE(waitUntil([&] { return trackOf(property("Metadata").toMap()) != newsTrack; }, 30000));
  const QString sports = kelvotest::stateOf(player).playing.mediaTitle;
  EXPECT_NE(sports, news);
  EXPECT_TRUE(waitUntil([&] { return property("Metadata").toMap().value("xesam:title") == sports; }));
  bool told = false;
  for (std::size_t i = changesBefore; i < widget.changes.size(); ++i) {
    const QVariantMap m = widget.changes[i].changed.value("Metadata").toMap();
    if (!m.isEmpty() && trackOf(m) != newsTrack && m.value("xesam:title") == sports) told = true;
  }
  EXPECT_TRUE(told) << "the widget heard of the new track without asking";
  EXPECT_EQ(widget.seeked.size(), 2u) << "a channel change is a new track, not a jump";
}
