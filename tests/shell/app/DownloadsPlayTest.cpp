// Downloads in the real shell against the headend's FTP server (held to a slow rate so progress can
// be seen): a title downloaded from the guide with its progress and messages, a second one queued
// behind it, preview below and above 5 %, cancel and a later resume to an identical file, the
// finished title played, and deleted after its confirmation.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/session/DataPathChange.h"
#include "shell/session/forms/yesNoPopup.h"
#include "tests/shell/app/support/HeadendSuite.h"
#include "devkit/PopupLog.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "tests/shell/session/FileTestSupport.h"

using kelvotest::PopupLog;
using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;
using Button = GuidePanelModel::Button;

// Downloads trickle at 64 KiB/s: the concert (under a megabyte) takes about a quarter of a minute.
using DownloadsPlayTest = kelvotest::HeadendSuite<0, 64>;

TEST_F(DownloadsPlayTest, DownloadQueuePreviewCancelResumePlayAndDelete) {
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(*headend, "demo", "demo"));
  ASSERT_TRUE(shell.openPage("downloads.html"));
  PlayerAssembly& player = *shell.player;
  GuidePanelModel& panel = player.panel();
  DownloadQueue& queue = player.downloads();
  movieGuide& guide = *player.guide();
  const QString cache = player.settings().mediaPath();
  PopupLog popups;

  // A title not in the cache offers its download.
  ASSERT_TRUE(shell.click("dl-concert"));
  ASSERT_TRUE(waitUntil([&] { return panel.status() == "Download"; }));
  ASSERT_TRUE(panel.isVisible(Button::Download));
  QTest::mouseClick(guide.button(Button::Download), Qt::LeftButton);
  // At once, before any data: too early for a preview.
  queue.preview();
  EXPECT_TRUE(waitUntil([&] {
    return popups.saw("Start Downloading Concert (download)\r\nVideo is ready for playing after 5% download") ||
           popups.saw("Please wait for the download to be at 5% or greater to use this function");
  }));
  EXPECT_TRUE(waitUntil([&] { return popups.saw("Please wait for the download to be at 5% or greater to use this function"); }));
  ASSERT_TRUE(queue.IsDownloadingMedia());
  ASSERT_TRUE(waitUntil([&] { return queue.progressBarValue() >= 2; }));
  const int early = queue.progressBarValue();
  EXPECT_EQ(panel.percentText(), QString::number(early) + "%");
  EXPECT_EQ(panel.downloadTitle(), "Concert (download)");
  kelvotest::screenshot("app-download-progress");

  // A second title waits behind the first and shows in the queue window.
  ASSERT_TRUE(shell.click("dl-short"));
  ASSERT_TRUE(waitUntil([&] { return panel.isVisible(Button::Download); }));
  QTest::mouseClick(guide.button(Button::Download), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return popups.saw("Add Short Film (download) to the Download Queue."); }))
      << popups.texts.join(" | ").toStdString() << " at " << queue.progressBarValue() << "%";
  EXPECT_TRUE(panel.isVisible(Button::ViewQueue));
  QTest::mouseClick(guide.button(Button::ViewQueue), Qt::LeftButton);
  ASSERT_NE(player.queueWindow(), nullptr);
  EXPECT_EQ(queue.queueTitles().titles(), QStringList({"Short Film (download)"}));
  EXPECT_TRUE(player.queueWindow()->isVisible());
  kelvotest::screenshot("app-download-queue");
  player.queueWindow()->hide();

  // The cache manager's move of the movie cache waits for the running download, and says so.
  QTemporaryDir volume;
  player.showCacheManager();
  ASSERT_NE(player.cacheManager(), nullptr);
  EXPECT_FALSE(player.cacheManager()->changeDataPath(volume.path()));
  EXPECT_TRUE(waitUntil([&] { return popups.saw("Can't perform this function, please wait for the current download to complete."); }));
  EXPECT_EQ(player.settings().mediaPath(), cache);
  player.cacheManager()->hide();

  // Above 5 % the running download can be previewed in the local player.
  ASSERT_TRUE(shell.click("dl-concert"));
  ASSERT_TRUE(waitUntil([&] { return panel.status() == "Downloading"; }));
  EXPECT_TRUE(panel.isVisible(Button::Preview));
  EXPECT_TRUE(panel.isVisible(Button::StopDownload));
  ASSERT_TRUE(waitUntil([&] { return queue.progressBarValue() >= 6; }));
  QTest::mouseClick(guide.button(Button::Preview), Qt::LeftButton);
  EXPECT_TRUE(queue.isPreviewing());
  EXPECT_TRUE(waitUntil([&] { return player.wmpPlayer().URL().endsWith("movie_1.mp4"); }));
  player.mediaPlayer().stopPlaying();
  player.mediaPlayer().unloadContent();

  // Cancel: the next title starts, the partial file stays.
  player.window().loadStbEProgramGuide();
  ASSERT_TRUE(shell.click("dl-concert"));
  ASSERT_TRUE(waitUntil([&] { return panel.isVisible(Button::StopDownload); }));
  QTest::mouseClick(guide.button(Button::StopDownload), Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(cache + "movie_1.mp4"));
  EXPECT_FALSE(QFile::exists(cache + "movie_1.conf"));
  ASSERT_TRUE(waitUntil([&] { return popups.saw("Short Film (download) Download Completed"); }, 60000))
      << popups.texts.join(" | ").toStdString();
  EXPECT_TRUE(QFile::exists(cache + "clip_small.conf"));

  // A later request resumes the concert and ends with a copy identical to the server's.
  const qint64 partial = QFileInfo(cache + "movie_1.mp4").size();
  EXPECT_GT(partial, 0);
  ASSERT_TRUE(shell.click("dl-concert"));
  ASSERT_TRUE(waitUntil([&] { return panel.isVisible(Button::Download); }));
  QTest::mouseClick(guide.button(Button::Download), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return popups.saw("Concert (download) Download Completed"); }, 90000))
      << popups.texts.join(" | ").toStdString();
  EXPECT_EQ(kelvotest::sha256(cache + "movie_1.mp4"), kelvotest::sha256(headend->downloads() + "/movie_1.mp4"));
  QFile marker(cache + "movie_1.conf");
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  EXPECT_EQ(marker.readAll(), "done\r\n\r\n");
  EXPECT_FALSE(QFile::exists(cache + "movie_1.mp4.ini"));

  // The finished title: "Video On Demand" with Play and Delete; Play plays it in the local player.
  ASSERT_TRUE(shell.click("dl-concert"));
  ASSERT_TRUE(waitUntil([&] { return panel.status() == "Video On Demand"; }));
  EXPECT_TRUE(panel.isVisible(Button::Play));
  EXPECT_TRUE(panel.isVisible(Button::Delete));
  EXPECT_TRUE(panel.isVisible(Button::AddToPlaylist));
  QTest::mouseClick(guide.button(Button::Play), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return player.wmpPlayer().playState() == MediaControl::PlayState::Playing; }));
  kelvotest::screenshot("app-downloaded-title-playing");
  player.mediaPlayer().stopPlaying();
  player.mediaPlayer().unloadContent();

  // Delete asks first.
  player.window().loadStbEProgramGuide();
  ASSERT_TRUE(shell.click("dl-concert"));
  ASSERT_TRUE(waitUntil([&] { return panel.isVisible(Button::Delete); }));
  QTest::mouseClick(guide.button(Button::Delete), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return player.messages().openQuestion() != nullptr; }));
  yesNoPopup* question = player.messages().openQuestion();
  EXPECT_EQ(question->Label1()->text(), "Do you really want to delete the file?");
  QTest::mouseClick(question->YesControl(), Qt::LeftButton);
  EXPECT_TRUE(waitUntil([&] { return popups.saw("The movie Concert (download) has been deleted"); }));
  EXPECT_FALSE(QFile::exists(cache + "movie_1.mp4"));
  EXPECT_FALSE(QFile::exists(cache + "movie_1.conf"));
  // The title is offered for download again, and nothing that needs the file is.
  EXPECT_TRUE(waitUntil([&] { return panel.isVisible(Button::Download); }));
  EXPECT_EQ(panel.status(), "Download");
  for (Button b : {Button::Play, Button::AddToPlaylist, Button::Delete}) EXPECT_FALSE(panel.isVisible(b));

  // With nothing downloading the movie cache moves to the chosen volume (the same folders below it),
  // said and saved.
  EXPECT_TRUE(player.cacheManager()->changeDataPath(volume.path()));
  EXPECT_TRUE(waitUntil([&] { return popups.saw("The Movies will now be stored in " + volume.path()); }));
  const QString moved = QDir::cleanPath(volume.path() + "/" + cache.mid(volumeRootOf(cache).size()));
  EXPECT_EQ(QDir::cleanPath(player.settings().mediaPath()), moved);
  EXPECT_TRUE(kelvotest::readFile(shell.filePath("zelto.ini")).contains(("ZeltoPlayer.path=" + moved).toUtf8()));
}
