// Advertisements: arming, the pre-roll and interval sequences with the hand-back to the programme,
// the programme's length taken from its own viewer only, and when no advertisement may start.
#include "shell/playback/Advertisements.h"

#include <gtest/gtest.h>

#include "tests/shell/playback/support/PlaybackRig.h"
#include "winmsg/Messages.h"

using winmsg::WM_VIEWER_DURATION;
using winmsg::WM_VIEWER_FINISHED;
using winmsg::WM_VIEWER_POSITION;

namespace {

// The feed's advertising values for a title, and the title started as the play flow does.
void startTitle(PlaybackRig& r, const char* type, const char* preroll, int number, qint64 interval) {
  r.play(type, {.servers = {"rvs://h/movie_1"}, .ads = {preroll, number, interval, "rvs://h/ad_1"}});
}

void expire(PlaybackRig& r) { emit r.ads.timer().Timer(); }

}  // namespace

TEST(AdvertisementsTest, Arming) {
  const struct {
    const char* type;
    const char* preroll;
    int number;
    bool armed;
    int seconds;
  } cases[] = {
      {"vod", "1", 2, true, 1},      // pre-roll: one second after the start
      {"vod", "0", 3, true, 300},    // interval advertisements
      {"vod", "1", 0, false, 0},     // none to show: no timer
      {"vod", "Error: This tag is not found in the feed", 2, false, 0},
      {"iptv", "0", 2, false, 0},    // channels never arm
  };
  for (const auto& c : cases) {
    PlaybackRig r;
    startTitle(r, c.type, c.preroll, c.number, 300);
    EXPECT_EQ(r.state.ad_status, c.armed) << c.type << c.preroll << c.number;
    EXPECT_EQ(r.ads.timer().Enabled(), c.armed) << c.type << c.preroll << c.number;
    if (c.armed) {
      EXPECT_EQ(r.ads.timer().Seconds(), c.seconds);
    }
  }
}

TEST(AdvertisementsTest, AChannelLeavesAnArmedTimerAlone) {
  PlaybackRig r;
  startTitle(r, "vod", "0", 2, 600);
  r.state.playing.streamtype = "iptv";
  r.ads.arm();
  EXPECT_TRUE(r.ads.timer().Enabled());
  EXPECT_TRUE(r.state.ad_status);
}

TEST(AdvertisementsTest, PreRollThenOneIntervalAdvertisement) {
  PlaybackRig r;
  startTitle(r, "vod", "1", 2, 600);
  r.notify(WM_VIEWER_DURATION, 1800);  // the programme's own viewer
  expire(r);
  EXPECT_TRUE(r.state.ad_playing);
  EXPECT_EQ(r.lastUrl(), "rvs://h/ad_1");
  EXPECT_EQ(r.state.ad_number, 1);
  EXPECT_FALSE(r.ads.timer().Enabled());
  r.notify(WM_VIEWER_DURATION, 10);  // the advertisement's length never becomes the programme's
  EXPECT_EQ(r.state.endofmovie, 1800);
  r.notify(WM_VIEWER_FINISHED, 0);
  // The programme starts again from its beginning; the next advertisement comes after the interval.
  EXPECT_EQ(r.lastUrl(), "rvs://h/movie_1");
  EXPECT_EQ(r.process.lastArguments().size(), 3);
  EXPECT_FALSE(r.state.ad_playing);
  EXPECT_EQ(r.state.ad_preroll, "0");
  EXPECT_TRUE(r.ads.timer().Enabled());
  EXPECT_EQ(r.ads.timer().Seconds(), 600);

  r.notify(WM_VIEWER_DURATION, 1800);
  r.viewer.setCurrentPosition(640);
  r.bar.setButtonsVisible(true);
  expire(r);
  EXPECT_EQ(r.state.lastvideoposition, 640);
  EXPECT_FALSE(r.bar.buttonsVisible());
  EXPECT_FALSE(r.bar.slashVisible());
  EXPECT_EQ(r.lastUrl(), "rvs://h/ad_1");
  // The bar counts down the advertisement's own time, unknown until its viewer reports a length;
  // the title's times stay in place meanwhile.
  EXPECT_EQ(r.bar.secondsLeft(), -1);
  EXPECT_EQ(r.bar.totalTime(), "0:30.00");
  r.notify(WM_VIEWER_DURATION, 10);
  r.notify(WM_VIEWER_POSITION, 3);
  EXPECT_EQ(r.bar.secondsLeft(), 7);
  r.notify(WM_VIEWER_FINISHED, 0);
  // Back at the interrupted position, buttons back; none left, so no timer.
  EXPECT_EQ(r.lastUrl(), "rvs://h/movie_1");
  EXPECT_EQ(r.lastStart(), "640");
  EXPECT_TRUE(r.bar.buttonsVisible());
  EXPECT_TRUE(r.bar.slashVisible());
  EXPECT_FALSE(r.state.ad_status);
  EXPECT_FALSE(r.ads.timer().Enabled());
  // With no advertisements left, the programme's end is its end.
  r.notify(WM_VIEWER_DURATION, 1800);
  r.notify(WM_VIEWER_FINISHED, 0);
  EXPECT_EQ(r.viewer.PlayerCurrentStatus(), h264Player::Status::Stopped);
  EXPECT_TRUE(r.guide.visible);
}

TEST(AdvertisementsTest, ThreeIntervalAdvertisements) {
  PlaybackRig r;
  startTitle(r, "vod", "0", 3, 300);
  r.notify(WM_VIEWER_DURATION, 1800);
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(r.ads.timer().Enabled()) << i;
    r.viewer.setCurrentPosition(300 * i);
    expire(r);
    EXPECT_EQ(r.lastUrl(), "rvs://h/ad_1") << i;
    r.notify(WM_VIEWER_DURATION, 10);
    r.notify(WM_VIEWER_FINISHED, 0);
    EXPECT_EQ(r.lastStart(), QString::number(300 * i)) << i;
    r.notify(WM_VIEWER_DURATION, 1800);
  }
  EXPECT_EQ(r.state.ad_number, 0);
  EXPECT_FALSE(r.ads.timer().Enabled());
}

TEST(AdvertisementsTest, NoAdvertisementWhileTheLocalPlayerHoldsATitle) {
  PlaybackRig r;
  startTitle(r, "vod", "0", 2, 300);
  r.localPlayerHasItem = true;
  expire(r);
  EXPECT_FALSE(r.state.ad_playing);
  EXPECT_EQ(r.state.ad_number, 2);
  EXPECT_TRUE(r.ads.timer().Enabled());  // it keeps expiring
  EXPECT_EQ(r.process.starts.size(), 1u);
}

TEST(AdvertisementsTest, AFailedAdvertisementStreamEndsPlaybackWithoutResuming) {
  PlaybackRig r;
  startTitle(r, "vod", "0", 2, 300);
  r.notify(WM_VIEWER_DURATION, 1800);
  r.viewer.setCurrentPosition(300);
  expire(r);
  r.notify(winmsg::WM_VIEWER_STREAM_ENDED, 0);
  EXPECT_EQ(r.viewer.PlayerCurrentStatus(), h264Player::Status::Stopped);
  EXPECT_EQ(r.process.starts.size(), 2u);
  EXPECT_FALSE(r.ads.timer().Enabled());
}

TEST(AdvertisementsTest, ALowLinkDuringAnAdvertisementSwitchesWhenTheProgrammeComesBack) {
  const struct {
    const char* preroll;
    qint64 interrupted;  // the programme's position when the advertisement began
    const char* resume;  // where the programme comes back ("": from its start)
  } cases[] = {{"1", 0, ""}, {"0", 600, "600"}};
  for (const auto& c : cases) {
    PlaybackRig r;
    startTitle(r, "vod", c.preroll, 2, 600);
    r.state.ladder = {{"rvs://h/movie_1", "rvs://h/movie_1_low"}, {"1500", "400"}, true, 0};
    r.notify(WM_VIEWER_DURATION, 1800);
    r.viewer.setCurrentPosition(c.interrupted);
    expire(r);
    ASSERT_EQ(r.lastUrl(), "rvs://h/ad_1") << c.preroll;
    r.notify(WM_VIEWER_DURATION, 10);
    r.viewer.setCurrentPosition(8);
    r.notify(winmsg::WM_VIEWER_BANDWIDTH, 1);
    r.notify(winmsg::WM_VIEWER_BANDWIDTH, 1);
    // The subscriber is told, but the advertisement plays on: nothing restarts at its position.
    EXPECT_EQ(r.messages.popups, QStringList({"Bandwith low - switching to 400kbps"})) << c.preroll;
    EXPECT_EQ(r.lastUrl(), "rvs://h/ad_1") << c.preroll;
    EXPECT_TRUE(r.state.ad_playing) << c.preroll;
    r.notify(WM_VIEWER_FINISHED, 0);
    EXPECT_EQ(r.lastUrl(), "rvs://h/movie_1_low") << c.preroll;
    EXPECT_EQ(r.lastStart(), QString::fromLatin1(c.resume)) << c.preroll;
    EXPECT_FALSE(r.state.ad_playing) << c.preroll;
    EXPECT_TRUE(r.ads.timer().Enabled()) << c.preroll;  // the next advertisement still comes
  }
}
