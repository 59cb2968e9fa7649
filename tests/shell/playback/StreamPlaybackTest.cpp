// The playback façade as the rest of the shell sees it: the snapshot from a programme's commit to its
// end, `changed` on every step, the bar showing what the snapshot offers, the local player's turn.
#include "shell/playback/StreamPlayback.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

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
