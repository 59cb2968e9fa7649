// Local playback in the real shell: a title of the movie cache offered for resuming from its
// bookmark, an http stream, and a missing file that gets the error text.
#include <gtest/gtest.h>

#include <QCursor>
#include <QFile>

#include "devkit/FloorView.h"
#include "shell/local/LocalPlaybackEvents.h"
#include "shell/session/forms/popupwindow.h"
#include "shell/session/forms/yesNoPopup.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "tests/shell/local/forms/RangeHttpServer.h"

using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

namespace {

// Puts the short sample title into the shell's movie cache as a finished download.
QString cacheTitle(const QString& movies, const QByteArray& bookmark) {
  QDir().mkpath(movies);
  const QString video = QDir(movies).filePath("clip_small.mp4");
  QFile::remove(video);
  QFile::copy(kelvotest::DemoHeadend::sampleMedia() + "/clip_small.mp4", video);
  QFile marker(QDir(movies).filePath("clip_small.conf"));
  if (marker.open(QIODevice::WriteOnly)) marker.write("done\r\n\r\n");
  if (!bookmark.isEmpty()) {
    QFile pos(video + ".pos");
    if (pos.open(QIODevice::WriteOnly)) pos.write(bookmark);
  }
  return video;
}

}  // namespace

using LocalPlaybackTest = kelvotest::HeadendSuite<>;

TEST_F(LocalPlaybackTest, ACachedTitleEndsTheChannelAndResumesFromItsBookmarkWhenAsked) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  h264Player& viewer = kelvotest::viewerOf(*shell.player);
  ASSERT_TRUE(shell.click("ch-news"));
  ASSERT_TRUE(waitUntil([&] { return viewer.viewerWindow() != 0; }));
  const QString video = cacheTitle(shell.player->settings().mediaPath(), "3\r\n");
  ASSERT_TRUE(shell.openPage("downloads.html"));
  ASSERT_TRUE(shell.click("dl-short"));
  GuidePanelModel& panel = shell.player->panel();
  ASSERT_TRUE(waitUntil([&] { return panel.status() == "Video On Demand"; }));
  EXPECT_TRUE(panel.isVisible(GuidePanelModel::Button::Play));
  EXPECT_TRUE(panel.isVisible(GuidePanelModel::Button::Delete));
  kelvotest::screenshot("app-cached-title-in-guide");
  QTest::mouseClick(shell.player->guide()->button(GuidePanelModel::Button::Play), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return shell.player->messages().openQuestion() != nullptr; }));
  yesNoPopup* question = shell.player->messages().openQuestion();
  EXPECT_EQ(question->Label1()->text(), "Do you want to play the video from where you left off?");
  QTest::mouseClick(question->YesControl(), Qt::LeftButton);
  MpvMediaControl& control = shell.player->wmpPlayer();
  ASSERT_TRUE(waitUntil([&] { return control.playState() == MediaControl::PlayState::Playing; }));
  EXPECT_EQ(control.URL(), video);
  ASSERT_TRUE(waitUntil([&] { return control.currentPosition() >= 3.0; }));
  EXPECT_TRUE(control.widget()->isVisible());
  EXPECT_FALSE(shell.player->guide()->isGuideVisible());
  // One soundtrack: the channel ended, and the bar that comes with the mouse is the title's, never
  // the channel's.
  EXPECT_NE(viewer.PlayerCurrentStatus(), h264Player::Status::Playing);
  EXPECT_TRUE(waitUntil([&] { return !shell.player->viewerSpawner().isRunning(); }));
  ControlBarModel& bar = shell.player->window().navigationModel();
  // As a stream's, the bar comes up with the title's start and names it, before any move of the mouse.
  EXPECT_TRUE(waitUntil([&] { return bar.barVisible() && bar.title() == "Short Film (download)"; }));
  bar.hideBar();
  QCursor::setPos(300, 300);
  kelvotest::pump(400);
  QCursor::setPos(600, 500);  // the mouse brings the bar
  ASSERT_TRUE(waitUntil([&] { return bar.barVisible(); }));
  EXPECT_EQ(bar.title(), "Short Film (download)");
  // Its times as a stream's read: the length of the 8 s title, and the place running on with it.
  EXPECT_TRUE(waitUntil([&] { return bar.totalTime() == "0:00.08"; })) << bar.totalTime().toStdString();
  const QString before = bar.currentTime();
  EXPECT_TRUE(waitUntil([&] { return bar.currentTime() != before && bar.currentTime().startsWith("0:00."); }, 3000))
      << before.toStdString() << " stayed";
  EXPECT_TRUE(bar.timesVisible() && bar.slashVisible());
  kelvotest::pump(500);
  kelvotest::screenshot("app-local-player");
}

TEST_F(LocalPlaybackTest, AnHttpStreamPlaysAndAMissingFileGetsTheErrorText) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  QFile clip(kelvotest::DemoHeadend::sampleMedia() + "/clip_small.mp4");
  ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
  RangeHttpServer web(clip.readAll());
  // A streamed item whose address begins "http", as a provider's page may carry one.
  MediaInfo item;
  item.remoteFileName = web.url("/clip.mp4");
  item.setFileExtension(".streaming");
  item.streamtype = "vod";
  item.mediaTitle = "Web Clip";
  shell.player->playFlow().play(item);
  MpvMediaControl& control = shell.player->wmpPlayer();
  ASSERT_TRUE(waitUntil([&] { return control.playState() == MediaControl::PlayState::Playing; }));
  EXPECT_EQ(control.URL(), web.url("/clip.mp4"));
  EXPECT_EQ(kelvotest::viewerOf(*shell.player).PlayerCurrentStatus(), h264Player::Status::Nothing);

  MediaInfo missing;
  missing.remoteFileName = "no_such_title";
  missing.setFileExtension(".mp4");
  missing.mediaTitle = "Gone";
  shell.player->playFlow().play(missing);
  EXPECT_TRUE(waitUntil([&] {
    popupwindow* p = General::currentPopup();
    return p && p->Label1()->text() == LocalPlaybackEvents::kErrorText;
  }));
}
