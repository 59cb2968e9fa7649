// The guide plays: the real shell signed in to the reference headend, a click on a channel or a
// title plays it in the picture area, a pay-per-view title asks before it is charged, the same
// title again asks to resume, and a headend that went away gets a clear message.
#include <gtest/gtest.h>

#include "shell/session/StringTable.h"
#include "shell/session/forms/popupwindow.h"
#include "devkit/FloorView.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "winmsg/Messages.h"

using kelvotest::DemoHeadend;
using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

using GuidePlaysTest = kelvotest::HeadendSuite<>;

TEST_F(GuidePlaysTest, AClickOnALiveChannelPlaysItInThePictureArea) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  kelvotest::pump(1500);  // the page paints
  kelvotest::screenshot("app-guide-signed-in");
  const int hitsBefore = headend->hits("ch-news");
  auto notes = shell.watchViewer();
  ASSERT_TRUE(shell.click("ch-news"));
  ASSERT_TRUE(waitUntil([&] { return !shell.player->guide()->isGuideVisible(); }));
  const auto duration = ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION);
  ASSERT_TRUE(duration.has_value());
  EXPECT_LT(*duration, 0);  // live
  EXPECT_EQ(headend->hits("ch-news"), hitsBefore + 1);
  EXPECT_EQ(kelvotest::stateOf(*shell.player).video_name, "Kelvo News");
  // The channel's picture fills the picture area.
  EXPECT_TRUE(waitUntil([&] { return shell.pictureColours() > 20; }, 20000));
  kelvotest::screenshot("app-live-channel");
}

TEST_F(GuidePlaysTest, FreeAndEncryptedTitlesPlay) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  for (const char* id : {"vod-free", "vod-sub"}) {
    auto notes = shell.watchViewer();
    ASSERT_TRUE(shell.click(id)) << id;
    const auto duration = ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION);
    ASSERT_TRUE(duration.has_value()) << id;
    EXPECT_GT(*duration, 0) << id;
    EXPECT_TRUE(kelvotest::stateOf(*shell.player).decrypted_url.startsWith("rvs://")) << id;
    EXPECT_TRUE(shell.player->dialogs().rentalDialog() == nullptr) << id;
  }
  // The encrypted title's address came decrypted from the page.
  EXPECT_FALSE(shell.player->selection().current().remoteFileName.startsWith("rvs"));
}

TEST_F(GuidePlaysTest, APayPerViewTitleAsksAndIsChargedOnceOnOk) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  const int tokens = headend->tokens("demo");
  ASSERT_TRUE(shell.click("vod-ppv"));
  QtFlowDialogs& dialogs = shell.player->dialogs();
  ASSERT_TRUE(waitUntil([&] { return dialogs.rentalOpen(); }));
  billing_window* rental = dialogs.rentalDialog();
  EXPECT_EQ(rental->videoname()->text(), "The Heist");
  EXPECT_EQ(rental->vod_confirmation()->text(), "Rental Cost: $4.99 (5 points) ");
  EXPECT_EQ(rental->vod_confirmation1()->text(), "Rental Period: 2 Days ");
  EXPECT_EQ(rental->vod_confirmation2()->text(), "Do you want to continue? ");
  kelvotest::pump(800);
  kelvotest::screenshot("app-rental-dialog-english");
  QTest::mouseClick(rental->cancel(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return shell.player->guide()->isGuideVisible(); }));
  kelvotest::pump(300);
  EXPECT_EQ(headend->tokens("demo"), tokens);
  EXPECT_EQ(kelvotest::viewerOf(*shell.player).PlayerCurrentStatus(), h264Player::Status::Nothing);

  auto notes = shell.watchViewer();
  ASSERT_TRUE(shell.click("vod-ppv"));
  ASSERT_TRUE(waitUntil([&] { return dialogs.rentalOpen(); }));
  QTest::mouseClick(dialogs.rentalDialog()->ok(), Qt::LeftButton);
  ASSERT_TRUE(ShellUnderTest::notice(*notes, winmsg::WM_VIEWER_DURATION).has_value());
  EXPECT_EQ(headend->tokens("demo"), tokens - 5);
  // The guide's header shows the balance left after the charge, not the one it was loaded with,
  // on the same page (the catalogue) the subscriber rented from.
  const QString balance = QString::number(tokens - 5) + " tokens";
  EXPECT_TRUE(waitUntil([&] {
    return !shell.player->guide()->isBusy() &&
           shell.inPage("document.querySelector('.tokens').textContent").toString() == balance;
  }, 20000)) << "the header says " << shell.inPage("document.querySelector('.tokens').textContent").toString().toStdString();
  EXPECT_TRUE(shell.player->guide()->currentLocation().contains("catalogue.html"));

  // The same title again while it plays asks whether to resume, and charges nothing more.
  ASSERT_TRUE(shell.click("vod-ppv"));
  ASSERT_TRUE(waitUntil([&] { return dialogs.resumeDialog() && dialogs.resumeDialog()->isVisible(); }));
  EXPECT_EQ(dialogs.resumeDialog()->continue_confirmation()->text(), "Do you want to resume where you left off?");
  kelvotest::screenshot("app-resume-dialog");
  QTest::mouseClick(dialogs.resumeDialog()->yes(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return !shell.player->guide()->isGuideVisible(); }));
  EXPECT_EQ(headend->tokens("demo"), tokens - 5);
}

TEST_F(GuidePlaysTest, TheRentalDialogSpeaksKorean) {
  ShellUnderTest shell("Zeltoplayer.language=kr\r\n");
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  ASSERT_TRUE(shell.click("vod-abr"));
  QtFlowDialogs& dialogs = shell.player->dialogs();
  ASSERT_TRUE(waitUntil([&] { return dialogs.rentalOpen(); }));
  EXPECT_EQ(dialogs.rentalDialog()->vod_confirmation()->text(), StringTable::text(300) + " $2.99 (3 points) ");
  EXPECT_EQ(dialogs.rentalDialog()->ok()->text(), StringTable::text(303));
  kelvotest::pump(800);
  kelvotest::screenshot("app-rental-dialog-korean");
  QTest::keyClick(dialogs.rentalDialog(), Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return shell.player->guide()->isGuideVisible(); }));
}

TEST_F(GuidePlaysTest, AnAccountWithoutTokensIsToldSoAndNothingPlays) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "guest", "guest"));
  ASSERT_TRUE(shell.openPage("catalogue.html"));
  ASSERT_TRUE(shell.click("vod-ppv"));
  QtFlowDialogs& dialogs = shell.player->dialogs();
  ASSERT_TRUE(waitUntil([&] { return dialogs.rentalOpen(); }));
  QTest::mouseClick(dialogs.rentalDialog()->ok(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] {
    popupwindow* p = General::currentPopup();
    return p && p->Label1()->text() == "Not enough tokens. Please purchase tokens";
  }));
  EXPECT_EQ(headend->tokens("guest"), 2);
  ASSERT_TRUE(waitUntil([&] { return shell.player->guide()->isGuideVisible(); }));
  EXPECT_EQ(kelvotest::viewerOf(*shell.player).PlayerCurrentStatus(), h264Player::Status::Nothing);
}

TEST_F(GuidePlaysTest, AHeadendThatWentAwayGetsAClearMessage) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  headend->stop();
  ASSERT_TRUE(shell.click("ch-sports"));
  const bool told = waitUntil([&] {
    popupwindow* p = General::currentPopup();
    return p && p->Label1()->text() == PlayFlow::unreachableText();
  });
  QString error;
  const bool back = headend->launch(&error);
  ASSERT_TRUE(told);
  EXPECT_TRUE(waitUntil([&] { return shell.player->guide()->isGuideVisible(); }));
  EXPECT_EQ(kelvotest::viewerOf(*shell.player).PlayerCurrentStatus(), h264Player::Status::Nothing);
  EXPECT_TRUE(back) << error.toStdString();
}
