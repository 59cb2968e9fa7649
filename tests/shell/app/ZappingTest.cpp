// Zapping in the real shell: Page Down walks the guide's channels in page order and wraps around,
// a typed number tunes that channel, an unknown number leaves the channel playing; every change
// takes the play flow of a click (hit report, channel feed) without a new sign-in or the guide.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "devkit/FloorView.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "tests/shell/app/support/ViewerStarts.h"
#include "winmsg/Messages.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

using ZappingTest = kelvotest::HeadendSuite<>;

TEST_F(ZappingTest, PageDownWalksTheChannelsAndATypedNumberTunesOne) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  PlayerAssembly& player = *shell.player;
  h264Player& viewer = kelvotest::viewerOf(player);
  kelvotest::ViewerStarts launches(viewer);
  ASSERT_TRUE(shell.click("ch-news"));
  ASSERT_TRUE(waitUntil([&] { return viewer.viewerWindow() != 0; }));

  // The guide page's channels, numbered by the page's own channel number field.
  const ChannelList& channels = player.zapper().channels();
  ASSERT_EQ(channels.size(), 3);
  EXPECT_EQ(channels.channels().at(0).item.iptvID, "ch-news");
  EXPECT_EQ(channels.channels().at(2).number, 3);

  QWidget* picture = player.window().h264Screen();
  QSignalSpy flowRuns(&player.playFlow(), &PlayFlow::runEnded);
  // Fails the test if the guide or the sign-in comes back at any moment of a channel change.
  bool guideSeen = false, signedInAgain = false;
  auto watch = [&] {
    guideSeen = guideSeen || player.guide()->isGuideVisible();
    signedInAgain = signedInAgain || player.signIn().stage() != SignInFlow::Stage::Running;
  };
  const struct {
    const char* id;
    const char* stream;
  } walk[] = {{"ch-sports", "sports"}, {"ch-classics", "classic_mp4"}, {"ch-news", "news"}};
  for (const auto& next : walk) {
    const int hits = headend->hits(next.id);
    const qsizetype before = launches.names.size();
    QTest::keyClick(picture, Qt::Key_PageDown);
    ASSERT_TRUE(waitUntil([&] {
      watch();
      return launches.names.size() > before && launches.names.at(before) == next.stream &&
             viewer.viewerWindow() != 0;
    })) << next.id;
    EXPECT_EQ(kelvotest::stateOf(player).playing.iptvID, next.id);
    EXPECT_EQ(headend->hits(next.id), hits + 1) << next.id;  // the road of a click
    // The looping channel restarts itself at the time of day; let it settle before moving on.
    if (kelvotest::stateOf(player).playlist) waitUntil([&] { return launches.names.size() > before + 1; });
  }
  EXPECT_TRUE(waitUntil([&] { return shell.pictureColours() > 20; }, 20000));
  EXPECT_GE(flowRuns.size(), 3);
  EXPECT_FALSE(guideSeen);
  EXPECT_FALSE(signedInAgain);

  // "2" shows on the picture while it is typed; Enter tunes channel 2.
  QTest::keyClick(picture, '2');
  EXPECT_TRUE(player.zapper().typing());
  kelvotest::pump(700);
  kelvotest::screenshot("app-channel-number-typed");
  const qsizetype before = launches.names.size();
  QTest::keyClick(picture, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return launches.names.size() > before; }));
  EXPECT_EQ(launches.names.at(before), "sports");
  ASSERT_TRUE(waitUntil([&] { return viewer.viewerWindow() != 0; }));

  // A number no channel has: nothing new, the channel plays on (the pause takes the number too).
  QTest::keyClick(picture, '9');
  QTest::keyClick(picture, '7');
  ASSERT_TRUE(waitUntil([&] { return !player.zapper().typing(); }, 10000));
  kelvotest::pump(1500);
  EXPECT_EQ(launches.names.size(), before + 1);
  EXPECT_EQ(viewer.PlayerCurrentStatus(), h264Player::Status::Playing);
  EXPECT_EQ(kelvotest::stateOf(player).playing.iptvID, "ch-sports");
  EXPECT_FALSE(player.guide()->isGuideVisible());
}

TEST_F(ZappingTest, TheChannelKeysDoNothingWhileATitlePlays) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  PlayerAssembly& player = *shell.player;
  ASSERT_TRUE(player.zapper().channels().size() == 3);  // learnt from the first page
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  EXPECT_EQ(player.zapper().channels().size(), 3);  // a page of films keeps them
  h264Player& viewer = kelvotest::viewerOf(player);
  kelvotest::ViewerStarts launches(viewer);
  ASSERT_TRUE(shell.click("vod-free"));
  ASSERT_TRUE(waitUntil([&] { return viewer.viewerWindow() != 0; }));
  QWidget* picture = player.window().h264Screen();
  QTest::keyClick(picture, Qt::Key_PageDown);
  QTest::keyClick(picture, '1');
  QTest::keyClick(picture, Qt::Key_Return);
  kelvotest::pump(1500);
  EXPECT_EQ(launches.names, QStringList({"movie_2"}));
  EXPECT_EQ(kelvotest::stateOf(player).playing.mediaID, "vod-free");
}
