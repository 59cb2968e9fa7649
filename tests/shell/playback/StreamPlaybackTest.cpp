// The playback façade as the rest of the shell sees it: the snapshot from a programme's commit to its
// end, `changed` on every step, the bar showing what the snapshot offers, the local player's turn.
#include "shell/playback/StreamPlayback.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <functional>
#include <vector>

#include "tests/shell/playback/support/PlaybackRig.h"
#include "winmsg/Endpoint.h"
#include "winmsg/Messages.h"

using kelvotest::waitUntil;
using Kind = PlaybackSnapshot::Kind;

namespace {

// A rig whose viewer announced its message window, so notices come the way the viewer posts them.
struct Announced : PlaybackRig {
  void start(const QString& type) {
    play(type);
    viewerWindow = winmsg::Endpoint::create();
    post(winmsg::WM_VIEWER_STARTED, qint64(viewerWindow->handle()));
  }
  void post(quint64 message, qint64 wParam, qint64 lParam = 0) {
    QSignalSpy seen(&viewer, &h264Player::notification);
    ASSERT_TRUE(winmsg::post(viewer.notificationHandle(), message, wParam, lParam));
    ASSERT_TRUE(waitUntil([&] { return !seen.isEmpty(); }));
  }
  std::unique_ptr<winmsg::Endpoint> viewerWindow;
};

}  // namespace

TEST(StreamPlaybackTest, TheSnapshotFollowsAProgrammeFromItsCommitToItsEnd) {
  Announced r;
  QSignalSpy changed(&r.core, &StreamPlayback::changed);
  r.start("vod");
  PlaybackSnapshot s = r.core.snapshot();
  EXPECT_EQ(s.kind, Kind::OnDemand);
  EXPECT_TRUE(s.holdsProgramme);
  EXPECT_TRUE(s.onScreen);
  EXPECT_FALSE(s.paused);
  EXPECT_EQ(s.title, "Title");
  EXPECT_TRUE(s.transport);
  EXPECT_EQ(r.bar.title(), "Title");
  EXPECT_TRUE(r.bar.buttonsVisible());
  EXPECT_FALSE(changed.isEmpty());

  r.post(winmsg::WM_VIEWER_DURATION, 1800);
  r.post(winmsg::WM_VIEWER_POSITION, 75);
  s = r.core.snapshot();
  EXPECT_EQ(s.lengthSeconds, 1800);
  EXPECT_EQ(s.positionSeconds, 75);

  changed.clear();
  r.core.pause();
  s = r.core.snapshot();
  EXPECT_TRUE(s.holdsProgramme);
  EXPECT_TRUE(s.paused);
  EXPECT_FALSE(s.onScreen) << "a title paused without a store has no viewer on the picture";
  EXPECT_FALSE(changed.isEmpty());

  changed.clear();
  r.core.stop();
  s = r.core.snapshot();
  EXPECT_EQ(s.kind, Kind::Nothing);
  EXPECT_FALSE(s.holdsProgramme);
  EXPECT_TRUE(s.title.isEmpty());
  EXPECT_FALSE(r.bar.barVisible());
  EXPECT_TRUE(r.guide.visible);
  EXPECT_FALSE(changed.isEmpty());
}

TEST(StreamPlaybackTest, TheBarShowsTheStoreOfALiveChannelAsItsNoticesCome) {
  Announced r;
  r.start("iptv");
  PlaybackSnapshot s = r.core.snapshot();
  EXPECT_EQ(s.kind, Kind::LiveChannel);
  EXPECT_TRUE(s.liveChannel);
  EXPECT_FALSE(s.transport) << "a channel without a store neither pauses nor winds";
  EXPECT_TRUE(r.bar.recordAvailable());
  EXPECT_FALSE(r.bar.timeshiftVisible());

  r.post(winmsg::WM_VIEWER_TIMESHIFT, 12000, 60000);
  s = r.core.snapshot();
  EXPECT_TRUE(s.timeshift.available);
  EXPECT_TRUE(s.transport);
  EXPECT_TRUE(r.bar.timeshiftVisible());
  EXPECT_TRUE(r.bar.buttonsVisible()) << "the store brings pause and winding";
  EXPECT_EQ(r.bar.behindLive(), "-0:12");
  EXPECT_EQ(r.bar.storedSpanSeconds(), 60);
  EXPECT_FALSE(r.bar.atLive());
  r.post(winmsg::WM_VIEWER_TIMESHIFT_CLOCK, 0, 48000);
  EXPECT_EQ(r.bar.storedPositionSeconds(), 48);
  // A stretch that shrank keeps the picture's place within it until the next clock notice.
  r.post(winmsg::WM_VIEWER_TIMESHIFT, 2000, 30000);
  EXPECT_EQ(r.core.snapshot().timeshift.positionMs, 30000);
  EXPECT_EQ(r.bar.storedPositionSeconds(), 30);

  // Paused in its store the channel stays on the screen, with its keys and its Rec button.
  r.core.pause();
  s = r.core.snapshot();
  EXPECT_TRUE(s.paused);
  EXPECT_TRUE(s.onScreen);
  EXPECT_TRUE(s.liveChannel);
  EXPECT_TRUE(r.bar.recordAvailable());

  r.core.stop();
  EXPECT_FALSE(r.bar.timeshiftVisible());
  EXPECT_FALSE(r.bar.recordAvailable());
}

// Every jump the viewer is asked for is told with where it lands (in the store: from its oldest
// part), so the desktop's widgets can move their position; a jump that cannot be made is not told.
TEST(StreamPlaybackTest, EveryJumpIsToldWithWhereItLands) {
  Announced r;
  QSignalSpy jumped(&r.core, &StreamPlayback::jumped);
  r.start("iptv");
  r.core.step(-10);
  r.core.backToLive();
  EXPECT_TRUE(jumped.isEmpty()) << "no store yet: nothing to jump in";

  r.post(winmsg::WM_VIEWER_TIMESHIFT, 12000, 60000);
  r.post(winmsg::WM_VIEWER_TIMESHIFT_CLOCK, 0, 48000);
  struct Case {
    const char* name;
    std::function<void()> jump;
    qint64 landsMs;
  };
  const std::vector<Case> cases = {
      {"ten seconds back", [&] { r.core.step(-10); }, 38000},
      {"Left", [&] { r.core.timeshiftKey(Qt::Key_Left); }, 38000},
      {"Right", [&] { r.core.timeshiftKey(Qt::Key_Right); }, 58000},
      {"beyond the oldest part", [&] { r.core.step(-600); }, 0},
      {"beyond the live point", [&] { r.core.step(600); }, 60000},
      {"a place on the slider", [&] { r.core.seekInStore(20); }, 20000},
      {"End", [&] { r.core.timeshiftKey(Qt::Key_End); }, 60000},
      {"the Live button", [&] { r.core.backToLive(); }, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jumped.clear();
    c.jump();
    ASSERT_EQ(jumped.size(), 1);
    EXPECT_EQ(jumped.at(0).at(0).toLongLong(), c.landsMs);
  }
  jumped.clear();
  EXPECT_FALSE(r.core.seekInStore(48)) << "the picture is there already";
  EXPECT_FALSE(r.core.timeshiftKey(Qt::Key_Home));
  EXPECT_TRUE(jumped.isEmpty());

  // A title resumed at a place: it starts there.
  r.core.stop();
  Programme resumed;
  resumed.item.streamtype = "vod";
  resumed.item.mediaTitle = "Title";
  resumed.ladder = {{"rvs://h/title"}, {"4000"}, false, 0};
  r.core.play(resumed, 754);
  ASSERT_EQ(jumped.size(), 1);
  EXPECT_EQ(jumped.at(0).at(0).toLongLong(), 754000);
  jumped.clear();
  r.core.play(resumed);
  EXPECT_TRUE(jumped.isEmpty()) << "from its start: no jump";
}

TEST(StreamPlaybackTest, TheLocalPlayerTakesOverFromTheViewer) {
  Announced r;
  r.start("vod");
  r.guide.visible = false;
  r.localPlayerHasItem = true;
  r.core.yieldToLocalPlayer();
  const PlaybackSnapshot s = r.core.snapshot();
  EXPECT_FALSE(s.holdsProgramme);
  EXPECT_EQ(s.kind, Kind::LocalTitle);
  EXPECT_TRUE(s.programme.mediaTitle.isEmpty());
  EXPECT_FALSE(r.guide.visible) << "the guide stays as it was: the local player's picture is what shows";
}
