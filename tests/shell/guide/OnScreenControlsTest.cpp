// What the mouse brings back over the picture and what fades when it rests, as the stream's state says.
#include "shell/guide/OnScreenControls.h"

#include <gtest/gtest.h>

#include "tests/shell/guide/support/FlowRig.h"
#include "winmsg/Messages.h"

namespace {

struct OnScreen : FlowRig {
  bool downloading = false;
  int cancelled = 0;
  OnScreenControls controls{rig.core, local, rig.bar, rig.guide, flow, rig.window, [this] { return downloading; },
                            [this] { ++cancelled; }};
};

}  // namespace

// A stream paused with Space while the bar was hidden still gets its bar (and its play button) from
// the mouse; the bar then stays in sight while the stream rests, and fades while it plays.
TEST(OnScreenControlsTest, TheMouseBringsTheBarWhileTheStreamPlaysOrRests) {
  enum class Then { Plays, Paused, Stopped, HeldInStore };
  const struct {
    const char* name;
    const char* type;
    Then then;
    bool barAfterMouse, fades;
  } cases[] = {
      {"playing", "vod", Then::Plays, true, true},
      {"paused", "vod", Then::Paused, true, false},
      {"stopped", "vod", Then::Stopped, false, false},
      {"live channel paused in its timeshift store", "iptv", Then::HeldInStore, true, false},
  };
  for (const auto& c : cases) {
    OnScreen s;
    s.rig.guide.visible = false;
    s.rig.play(c.type);
    const std::unique_ptr<winmsg::Endpoint> viewerWindow = winmsg::Endpoint::create();
    s.rig.viewer.setController(viewerWindow->handle());
    if (c.then == Then::HeldInStore) {
      winmsg::post(s.rig.viewer.notificationHandle(), winmsg::WM_VIEWER_TIMESHIFT, 12000, 60000);
      ASSERT_TRUE(kelvotest::waitUntil([&] { return s.rig.viewer.timeshiftAvailable(); }, 5000));
    }
    if (c.then == Then::Paused || c.then == Then::HeldInStore) s.rig.viewer.pausePlaying();
    if (c.then == Then::Stopped) s.rig.viewer.stopPlaying();
    s.rig.bar.hideBar();
    s.controls.showPlaybackControls();
    EXPECT_EQ(s.rig.bar.barVisible(), c.barAfterMouse) << c.name;
    if (c.barAfterMouse) {
      EXPECT_TRUE(s.rig.bar.buttonsVisible()) << c.name;  // play on, and the winding
    }
    EXPECT_EQ(s.controls.programmePlaying(), c.fades) << c.name;
  }
}

TEST(OnScreenControlsTest, ExitEndsTheViewerAndCancelsOnlyARunningDownload) {
  for (bool downloading : {false, true}) {
    OnScreen s;
    s.rig.play("iptv");
    s.downloading = downloading;
    s.controls.shutDown();
    EXPECT_FALSE(s.rig.core.snapshot().holdsProgramme);
    EXPECT_EQ(s.cancelled, downloading ? 1 : 0);
  }
}
