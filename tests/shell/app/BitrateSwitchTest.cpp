// A slow link in the real shell: the three-bitrate title behind a streaming server that cannot keep
// up with its top bitrate switches to the next server down and goes on from its position there.
#include <gtest/gtest.h>

#include "shell/session/forms/popupwindow.h"
#include "devkit/FloorView.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "winmsg/Messages.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

// The streaming server sends at most 700 kbit/s: the 1500 kbit/s title stalls, 800 nearly keeps up.
using BitrateSwitchTest = kelvotest::HeadendSuite<700>;

TEST_F(BitrateSwitchTest, TwoLowBandwidthNoticesSwitchToTheLowerServerAtThePosition) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  h264Player& viewer = kelvotest::viewerOf(*shell.player);
  QStringList shown;
  auto notes = shell.watchViewer();
  ASSERT_TRUE(shell.click("vod-abr"));
  QtFlowDialogs& dialogs = shell.player->dialogs();
  ASSERT_TRUE(waitUntil([&] { return dialogs.rentalOpen(); }));
  QTest::mouseClick(dialogs.rentalDialog()->ok(), Qt::LeftButton);
  ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION).has_value());
  EXPECT_TRUE(kelvotest::stateOf(*shell.player).ladder.adaptive);
  EXPECT_TRUE(viewer.currentUrl().endsWith("movie_ladder_1500"));

  qint64 positionBefore = 0;
  const bool switched = waitUntil([&] {
    if (viewer.currentUrl().endsWith("movie_ladder_1500")) positionBefore = viewer.currentPosition();
    popupwindow* p = General::currentPopup();
    if (p && p->isVisible()) shown << p->Label1()->text();
    return viewer.currentUrl().endsWith("movie_ladder_800");
  }, 120000);
  ASSERT_TRUE(switched) << "no switch; notices: " << notes->size();
  EXPECT_TRUE(shown.contains("Bandwith low - switching to 800kbps")) << shown.join(" | ").toStdString();
  EXPECT_EQ(kelvotest::stateOf(*shell.player).ladder.current, 1);
  // Playback goes on from where the slow server had it.
  EXPECT_GT(viewer.startPosition(), 5);
  EXPECT_NEAR(double(viewer.startPosition()), double(positionBefore), 3.0);
  kelvotest::screenshot("app-bitrate-switched");
}
