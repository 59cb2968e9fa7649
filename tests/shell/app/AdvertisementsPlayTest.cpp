// Advertisements in the real shell: a pre-roll plays first and the title then starts from its
// beginning; interval advertisements interrupt the title and hand back at the interrupted position,
// as many times as the feed says.
#include <gtest/gtest.h>

#include "devkit/FloorView.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "tests/shell/app/support/ViewerStarts.h"
#include "winmsg/Messages.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

using AdvertisementsPlayTest = kelvotest::HeadendSuite<>;

TEST_F(AdvertisementsPlayTest, APreRollPlaysFirstThenTheTitleFromItsStart) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  kelvotest::ViewerStarts starts(kelvotest::viewerOf(*shell.player));
  ASSERT_TRUE(shell.click("vod-preroll"));
  // Programme, then the advertisement about a second later, then the programme from its start.
  ASSERT_TRUE(waitUntil([&] { return starts.names.size() >= 3; }, 90000)) << starts.names.join(", ").toStdString();
  EXPECT_EQ(starts.names.mid(0, 3), QStringList({"movie_2", "ad_1", "movie_2"}));
  EXPECT_EQ(starts.positions.at(2), 0);
  EXPECT_EQ(kelvotest::stateOf(*shell.player).ad_number, 0);
  EXPECT_FALSE(kelvotest::stateOf(*shell.player).ad_playing);
  // The programme's length is its own, not the advertisement's.
  ASSERT_TRUE(waitUntil([&] { return kelvotest::stateOf(*shell.player).endofmovie > 0; }));
  EXPECT_EQ(kelvotest::stateOf(*shell.player).endofmovie, 30);
  kelvotest::pump(3000);
  EXPECT_EQ(starts.names.size(), 3);  // no further advertisement
}

TEST_F(AdvertisementsPlayTest, IntervalAdvertisementsInterruptAndHandBackAtThePosition) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  h264Player& viewer = kelvotest::viewerOf(*shell.player);
  kelvotest::ViewerStarts starts(viewer);
  ControlBarModel& bar = shell.player->window().navigationModel();
  bool buttonsDuringAd = false;
  QObject::connect(&viewer, &h264Player::statusChanged, [&] {
    if (kelvotest::stateOf(*shell.player).ad_playing && bar.buttonsVisible()) buttonsDuringAd = true;
  });
  ASSERT_TRUE(shell.click("vod-interval"));
  // Two advertisements, every 12 seconds of the programme's playing time, each followed by the hand-back.
  const bool all = waitUntil([&] { return starts.names.size() >= 5; }, 150000);
  ASSERT_TRUE(all) << starts.names.join(", ").toStdString() << " ad_number " << kelvotest::stateOf(*shell.player).ad_number;
  EXPECT_EQ(starts.names.mid(0, 5), QStringList({"movie_1", "ad_1", "movie_1", "ad_1", "movie_1"}));
  for (int resume : {2, 4}) {
    const qint64 interrupted = starts.shownBefore.at(resume - 1);  // when the advertisement came
    EXPECT_GT(starts.positions.at(resume), 0) << resume;
    EXPECT_NEAR(double(starts.positions.at(resume)), double(interrupted), 3.0) << resume;
  }
  EXPECT_FALSE(buttonsDuringAd);
  EXPECT_EQ(kelvotest::stateOf(*shell.player).ad_number, 0);
  kelvotest::pump(2000);
  EXPECT_TRUE(bar.buttonsVisible());
}
