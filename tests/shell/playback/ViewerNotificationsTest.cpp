// The handler of the viewer's notifications: times on the bar, looping channel files, the end of a
// stream, bitrate switching, and viewers that are lost.
#include "shell/playback/ViewerNotifications.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/shell/playback/support/PlaybackRig.h"
#include "winmsg/Messages.h"

using winmsg::WM_VIEWER_BANDWIDTH;
using winmsg::WM_VIEWER_DURATION;
using winmsg::WM_VIEWER_FINISHED;
using winmsg::WM_VIEWER_POSITION;
using winmsg::WM_VIEWER_STREAM_ENDED;

// The length notice fills state.endofmovie and the bar. The bar writes seconds as
// hours:minutes.seconds, so 3725 s (1 h 2 min 5 s) shows as "1:02.05", and position 61 later shows
// as "0:01.01".
TEST(ViewerNotificationsTest, DurationAndPositionReachTheBar) {
  PlaybackRig r;
  r.play("vod");
  r.notify(WM_VIEWER_DURATION, 3725);
  EXPECT_EQ(r.state.endofmovie, 3725);
  EXPECT_EQ(r.bar.totalTime(), "1:02.05");
  EXPECT_EQ(r.bar.currentTime(), "0:00.00");
  r.notify(WM_VIEWER_POSITION, 61);
  EXPECT_EQ(r.viewer.currentPosition(), 61);
  EXPECT_EQ(r.bar.currentTime(), "0:01.01");
  // The countdown is the length less the position: 3725 - 61 = 3664 seconds.
  EXPECT_EQ(r.bar.secondsLeft(), 3725 - 61);
  // Only the first duration notice of a title makes its length.
  r.notify(WM_VIEWER_DURATION, 10);
  EXPECT_EQ(r.state.endofmovie, 3725);

  // A place and a length whose difference no number holds leave the countdown unknown, on either
  // notice, instead of wrapping round to a huge one.
  r.notify(WM_VIEWER_POSITION, std::numeric_limits<qint64>::max());
  // Seeding a known 5 before each notice shows that the notice itself writes -1, rather than
  // leaving the old countdown in place.
  r.bar.setSecondsLeft(5);
  // With the position at the largest qint64, a length of -2 gives a difference below any qint64.
  r.notify(WM_VIEWER_DURATION, -2);
  EXPECT_EQ(r.bar.secondsLeft(), -1);
  r.bar.setSecondsLeft(5);
  // The same overflowing pair, now reaching the bar from the position side.
  r.notify(WM_VIEWER_POSITION, std::numeric_limits<qint64>::max());
  EXPECT_EQ(r.bar.secondsLeft(), -1);
}

TEST(ViewerNotificationsTest, ALoopingChannelFileStartsAtTheTimeOfDay) {
  const struct {
    QTime now;
    qint64 length;
    const char* start;  // empty: no restart
    bool loops;
  } cases[] = {
      {QTime(10, 30, 15), 3600, "1815", true},   // 37815 s since midnight, modulo the length
      {QTime(0, 10, 0), 3600, "600", true},      // not past the length yet: the seconds themselves
      {QTime(10, 30, 15), 0, "", false},         // no length: played as a live channel
      {QTime(10, 30, 15), -1, "", false},
  };
  for (const auto& c : cases) {
    PlaybackRig r;
    // The injected clock fixes the expected offset. 10:30:15 is 37815 s since midnight, and 37815
    // mod 3600 = 1815; at 0:10:00, 600 s is already below 3600.
    r.handler.setClock([&] { return c.now; });
    r.play("iptv", {.servers = {"rvs://h/classic_mp4"}, .looping = true});
    r.notify(WM_VIEWER_DURATION, c.length);
    // A positive length restarts the viewer once at the offset, giving two starts. A zero or
    // negative length keeps only the first start.
    EXPECT_EQ(r.process.starts.size(), c.start[0] ? 2u : 1u) << c.length;
    EXPECT_EQ(r.lastStart(), QString::fromLatin1(c.start)) << c.length;
    // state.playlist records whether the file was taken as a looping one.
    EXPECT_EQ(r.state.playlist, c.loops) << c.length;
    if (c.loops) {
      // At its end the file starts again from its beginning.
      r.notify(WM_VIEWER_DURATION, c.length);
      // The finished notice restarts the same server with three arguments and no start offset, so
      // the file plays again from its beginning.
      r.notify(WM_VIEWER_FINISHED, 0);
      EXPECT_EQ(r.process.lastArguments().size(), 3);
      EXPECT_EQ(r.lastUrl(), "rvs://h/classic_mp4");
    }
  }
}

TEST(ViewerNotificationsTest, TheEndOfATitleOrABrokenStreamBringsTheGuideBack) {
  // Both notices take the same path, so one body checks both.
  for (quint64 message : {WM_VIEWER_FINISHED, WM_VIEWER_STREAM_ENDED}) {
    PlaybackRig r;
    r.guide.visible = false;
    r.play("vod");
    r.bar.showBar();
    r.notify(WM_VIEWER_DURATION, 30);
    r.notify(WM_VIEWER_POSITION, 29);
    r.notify(message, 0);
    EXPECT_EQ(r.viewer.PlayerCurrentStatus(), h264Player::Status::Stopped) << message;
    EXPECT_FALSE(r.bar.barVisible());
    // The cleared times are fixed-width blanks: six spaces for the total and five for the current
    // time.
    EXPECT_EQ(r.bar.totalTime(), "      ");
    EXPECT_EQ(r.bar.currentTime(), "     ");
    EXPECT_TRUE(r.state.video_name.isEmpty());
    EXPECT_TRUE(r.guide.visible);
    EXPECT_EQ(r.window.buttonsShown, 1);
    // Ending the title also stops the ads timer, besides bringing back the guide and one showing
    // of the window's buttons.
    EXPECT_FALSE(r.ads.timer().Enabled());
  }
}

// Every second low notice moves one rung down the ladder. A duration notice resets the count,
// recovery notices leave it as it is, and the last rung stops further switches and popups.
TEST(ViewerNotificationsTest, BandwidthCountingAndSwitching) {
  // L = low-bandwidth notice, R = recovery notice, D = duration notice.
  const struct {
    const char* name;
    bool adaptive;
    const char* notices;
    int server;    // index in use afterwards
    int popups;    // "Bandwith low" messages shown
  } cases[] = {
      {"two notices switch once", true, "LL", 1, 1},
      {"four notices switch twice", true, "LLLL", 2, 2},
      {"no server left: no more switches or messages", true, "LLLLLL", 2, 2},
      {"a duration notice between them prevents it", true, "LDL", 0, 0},
      {"recovery notices do not count", true, "LRRL", 1, 1},
      {"a fixed server list never switches", false, "LLLL", 0, 0},
  };
  for (const auto& c : cases) {
    PlaybackRig r;
    // The ladder order is 1500, 800, 400, so index 1 is the 800 server and index 2 the 400 one.
    r.play("vod", {.servers = {"rvs://h/1500", "rvs://h/800", "rvs://h/400"}, .bitrates = {"1500", "800", "400"}, .adaptive = c.adaptive});
    for (const char* n = c.notices; *n; ++n) {
      if (*n == 'L') r.notify(WM_VIEWER_BANDWIDTH, 1);
      if (*n == 'R') r.notify(WM_VIEWER_BANDWIDTH, 0);
      if (*n == 'D') r.notify(WM_VIEWER_DURATION, 20);
    }
    EXPECT_EQ(r.state.ladder.current, c.server) << c.name;
    // decrypted_url must follow the ladder to the server now in use.
    EXPECT_EQ(r.state.decrypted_url, r.state.ladder.servers.at(c.server)) << c.name;
    // One popup is shown per switch made, so the counts match the server index here.
    EXPECT_EQ(r.messages.popups.size(), c.popups) << c.name;
  }
}

TEST(ViewerNotificationsTest, ASwitchShowsTheBitrateAndRestartsWhereItShould) {
  const struct {
    const char* type;
    qint64 position;
    const char* start;  // null: no restart, the new server waits for the next start
  } cases[] = {{"vod", 12, "12"}, {"vod", 4, nullptr}, {"iptv", 0, ""}};
  for (const auto& c : cases) {
    PlaybackRig r;
    r.play(c.type, {.servers = {"rvs://h/1500", "rvs://h/800"}, .bitrates = {"1500", "800"}, .adaptive = true});
    // The position decides the restart: a title at 12 restarts there and one at 4 does not, while
    // a live channel restarts with an empty start.
    r.viewer.setCurrentPosition(c.position);
    r.notify(WM_VIEWER_BANDWIDTH, 1);
    r.notify(WM_VIEWER_BANDWIDTH, 1);
    ASSERT_EQ(r.messages.popups.value(0), "Bandwith low - switching to 800kbps") << c.type;
    if (!c.start) {
      EXPECT_EQ(r.process.starts.size(), 1u) << c.type;
      continue;
    }
    // ASSERT, so lastUrl and lastStart are only read once the second start exists.
    ASSERT_EQ(r.process.starts.size(), 2u) << c.type;
    EXPECT_EQ(r.lastUrl(), "rvs://h/800") << c.type;
    EXPECT_EQ(r.lastStart(), QString::fromLatin1(c.start)) << c.type;
  }
}

TEST(ViewerNotificationsTest, AStopWhileTheSwitchMessageShowsCancelsTheRestart) {
  PlaybackRig r;
  // The popup stays open until closePopups, so the stop lands while the switch is still pending.
  // Closing the popup afterwards must not start the viewer again.
  r.messages.holdPopups = true;
  r.play("vod", {.servers = {"rvs://h/1500", "rvs://h/800"}, .bitrates = {"1500", "800"}, .adaptive = true});
  r.viewer.setCurrentPosition(30);
  r.notify(WM_VIEWER_BANDWIDTH, 1);
  r.notify(WM_VIEWER_BANDWIDTH, 1);
  r.core.stop();
  r.messages.closePopups();
  EXPECT_EQ(r.process.starts.size(), 1u);
  EXPECT_EQ(r.viewer.PlayerCurrentStatus(), h264Player::Status::Stopped);
}

TEST(ViewerNotificationsTest, ALostViewerStopsPlaybackAndSaysSo) {
  PlaybackRig r;
  r.guide.visible = false;
  r.play("iptv");
  // end(false) is an exit nobody asked for. The message box comes later, so waitUntil polls for
  // it.
  r.process.end(false);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !r.messages.boxes.isEmpty(); }));
  EXPECT_TRUE(r.messages.boxes.at(0).startsWith("The viewer stopped unexpectedly."));
  EXPECT_EQ(r.viewer.PlayerCurrentStatus(), h264Player::Status::Stopped);
  // Losing the viewer also brings the guide back, as the end of a title does.
  EXPECT_TRUE(r.guide.visible);
}

TEST(ViewerNotificationsTest, AStoreLeftInMemoryOnlyIsSaidOnce) {
  PlaybackRig r;
  r.play("iptv");
  r.notify(winmsg::WM_VIEWER_TIMESHIFT_MEMORY_ONLY, 1);
  ASSERT_EQ(r.messages.messages.size(), 1);
  // The message text is streamed on failure so a mismatch shows what was said.
  EXPECT_TRUE(r.messages.messages.at(0).contains("memory")) << r.messages.messages.at(0).toStdString();
}
