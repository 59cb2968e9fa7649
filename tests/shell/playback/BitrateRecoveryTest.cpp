// After a switch down, a quiet spell without low-bandwidth notices steps back up one server at a
// time, only when the subscriber turned it on and only for the programme that was switched.
#include "shell/playback/BitrateRecovery.h"

#include <gtest/gtest.h>

#include "tests/shell/playback/support/PlaybackRig.h"
#include "winmsg/Messages.h"

using winmsg::WM_VIEWER_BANDWIDTH;

namespace {

struct RecoveryRig : PlaybackRig {
  explicit RecoveryRig(bool enabled, int quietMs = 60) : PlaybackRig(options(enabled, quietMs)) {
    play("iptv", {.servers = {"rvs://h/1500", "rvs://h/800", "rvs://h/400"}, .bitrates = {"1500", "800", "400"}, .adaptive = true});
  }
  void lowTwice() {
    notify(WM_VIEWER_BANDWIDTH, 1);
    notify(WM_VIEWER_BANDWIDTH, 1);
  }
  static StreamPlayback::Options options(bool enabled, int quietMs) {
    StreamPlayback::Options o;
    o.bitrateBackUp = enabled;
    o.bitrateQuietMs = quietMs;
    return o;
  }
  BitrateRecovery& recovery = floor.recovery;
};

}  // namespace

TEST(BitrateRecoveryTest, AQuietSpellStepsBackUpOneServerAtATime) {
  RecoveryRig r(true);
  r.lowTwice();
  r.lowTwice();
  ASSERT_EQ(r.state.ladder.current, 2);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return r.state.ladder.current == 1; }, 10000));
  EXPECT_EQ(r.lastUrl(), "rvs://h/800");
  EXPECT_EQ(r.messages.popups.last(), "Bandwidth recovered - switching to 800kbps");
  ASSERT_TRUE(kelvotest::waitUntil([&] { return r.state.ladder.current == 0; }, 10000));
  EXPECT_EQ(r.lastUrl(), "rvs://h/1500");
  kelvotest::pump(200);
  EXPECT_EQ(r.state.ladder.current, 0);  // nothing above the best server
}

TEST(BitrateRecoveryTest, OffByDefaultAndKeptDownByNoticesOrWhenThePlaybackMovedOn) {
  // Each case watches for twice the quiet spell (300 ms) while it does its part.
  const struct {
    const char* name;
    bool enabled;
    std::function<void(RecoveryRig&)> meanwhile;
  } cases[] = {
      {"off", false, [](RecoveryRig&) { kelvotest::pump(600); }},
      {"a low notice every little while", true,
       [](RecoveryRig& r) {
         for (int i = 0; i < 15; ++i) {
           kelvotest::pump(40);
           r.recovery.lowNotice();  // what each low notice tells it, without making the next switch
         }
       }},
      {"stopped", true,
       [](RecoveryRig& r) {
         r.core.stop();
         kelvotest::pump(600);
       }},
      {"another title", true,
       [](RecoveryRig& r) {
         r.state.video_name = "Other";
         kelvotest::pump(600);
       }},
  };
  for (const auto& c : cases) {
    RecoveryRig r(c.enabled, 300);
    r.lowTwice();
    ASSERT_EQ(r.state.ladder.current, 1) << c.name;
    c.meanwhile(r);
    EXPECT_EQ(r.state.ladder.current, 1) << c.name;
    EXPECT_EQ(r.messages.popups.size(), 1) << c.name;
  }
}
