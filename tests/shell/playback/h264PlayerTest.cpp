// The viewer launcher: its status table, the command lines it starts, commands reaching the viewer,
// one viewer at a time, a notification endpoint per run, and viewers that are lost.
#include "shell/playback/h264Player.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "shell/playback/PlaybackTimes.h"
#include "tests/shell/playback/support/PlaybackFakes.h"
#include "tests/shell/session/QtTestSupport.h"
#include "winmsg/Messages.h"

using Status = h264Player::Status;
using kelvotest::waitUntil;

class h264PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    player.setViewerProgram("/opt/kelvo/kelvo-player1");
    player.setRegionToShown(4242);
  }
  // Posts a notification as the running viewer would, and waits until it was handled.
  void notify(quint64 message, qint64 wParam) {
    QSignalSpy spy(&player, &h264Player::notification);
    ASSERT_TRUE(winmsg::post(player.notificationHandle(), message, wParam, 0));
    ASSERT_TRUE(waitUntil([&] { return spy.size() == 1; }));
  }
  // A real endpoint standing in for the viewer's message window.
  std::unique_ptr<winmsg::Endpoint> announceViewer() {
    auto viewer = winmsg::Endpoint::create();
    notify(winmsg::WM_VIEWER_STARTED, viewer->handle());
    return viewer;
  }

  FakeViewerSpawner process;
  FakePlaybackWindow window;
  h264Player player{process, window};
};

TEST_F(h264PlayerTest, CommandLinesOfAStartAResumeAndAStartAfterPause) {
  player.loadContent("rvs://127.0.0.1:7139/news");
  ASSERT_EQ(process.starts.size(), 1u);
  EXPECT_EQ(process.starts[0].program, "/opt/kelvo/kelvo-player1");
  const QStringList args = process.lastArguments();
  ASSERT_EQ(args.size(), 3);
  EXPECT_EQ(args[0], "4242");
  EXPECT_EQ(args[1], QString::number(player.notificationHandle()));
  EXPECT_EQ(args[2], "rvs://127.0.0.1:7139/news");
  EXPECT_EQ(player.PlayerCurrentStatus(), Status::Playing);
  EXPECT_GE(window.focused, 1);

  player.loadContentEx("rvs://h/movie_1", 95);
  EXPECT_EQ(process.lastArguments().mid(2), QStringList({"rvs://h/movie_1", "95"}));

  notify(winmsg::WM_VIEWER_DURATION, 30);  // the handler's part, done by hand here
  player.setDuration(30);
  player.setCurrentPosition(12);
  player.pausePlaying();
  EXPECT_EQ(player.PlayerCurrentStatus(), Status::Paused);
  EXPECT_FALSE(process.running);
  EXPECT_EQ(player.duration(), 30);
  EXPECT_EQ(player.currentPosition(), 12);
  player.playPause();
  EXPECT_EQ(process.lastArguments().mid(2), QStringList({"rvs://h/movie_1", "12"}));
}

TEST_F(h264PlayerTest, StatusTable) {
  struct Case {
    const char* name;
    std::function<void(h264Player&)> before;
    std::function<void(h264Player&)> op;
    Status status;
    int starts;  // viewer starts in all
  } cases[] = {
      {"nothing loaded, stop", [](h264Player&) {}, [](h264Player& p) { p.stopPlaying(); }, Status::Nothing, 0},
      {"nothing loaded, pause", [](h264Player&) {}, [](h264Player& p) { p.pausePlaying(); }, Status::Nothing, 0},
      {"playing, stop", [](h264Player& p) { p.loadContent("rvs://h/a"); }, [](h264Player& p) { p.stopPlaying(); },
       Status::Stopped, 1},
      {"playing, pause", [](h264Player& p) { p.loadContent("rvs://h/a"); }, [](h264Player& p) { p.pausePlaying(); },
       Status::Paused, 1},
      {"paused, stop", [](h264Player& p) { p.loadContent("rvs://h/a"), p.pausePlaying(); },
       [](h264Player& p) { p.stopPlaying(); }, Status::Stopped, 1},
      {"paused, pause again", [](h264Player& p) { p.loadContent("rvs://h/a"), p.pausePlaying(); },
       [](h264Player& p) { p.pausePlaying(); }, Status::Paused, 1},
      {"stopped, play", [](h264Player& p) { p.loadContent("rvs://h/a"), p.stopPlaying(); },
       [](h264Player& p) { p.playPause(); }, Status::Playing, 2},
      {"paused, play", [](h264Player& p) { p.loadContent("rvs://h/a"), p.pausePlaying(); },
       [](h264Player& p) { p.playPause(); }, Status::Playing, 2},
      {"playing, unload", [](h264Player& p) { p.loadContent("rvs://h/a"); }, [](h264Player& p) { p.unloadContent(); },
       Status::Nothing, 1},
      {"stopped, unload", [](h264Player& p) { p.loadContent("rvs://h/a"), p.stopPlaying(); },
       [](h264Player& p) { p.unloadContent(); }, Status::Nothing, 1},
  };
  for (const auto& c : cases) {
    FakeViewerSpawner proc;
    FakePlaybackWindow win;
    h264Player p(proc, win);
    c.before(p);
    c.op(p);
    EXPECT_EQ(p.PlayerCurrentStatus(), c.status) << c.name;
    EXPECT_EQ(int(proc.starts.size()), c.starts) << c.name;
    if (p.PlayerCurrentStatus() != Status::Playing) {
      EXPECT_FALSE(proc.running) << c.name;
    }
  }
}

TEST_F(h264PlayerTest, PauseKeepsThePositionOfATitleButNotOfALiveChannel) {
  struct Case {
    qint64 duration, position, savedStart;  // savedStart -1: started without a position
  } cases[] = {{1800, 600, 600}, {-1, 0, -1}, {0, 40, -1}};
  for (const auto& c : cases) {
    FakeViewerSpawner proc;
    FakePlaybackWindow win;
    h264Player p(proc, win);
    p.loadContent("rvs://h/x");
    p.setDuration(c.duration);
    p.setCurrentPosition(c.position);
    p.pausePlaying();
    p.playPause();
    const QStringList args = proc.lastArguments();
    if (c.savedStart < 0) {
      EXPECT_EQ(args.size(), 3) << c.duration;
    } else {
      EXPECT_EQ(args.value(3), QString::number(c.savedStart)) << c.duration;
    }
  }
}

TEST_F(h264PlayerTest, StopAfterAPauseRestartsFromTheBeginning) {
  player.loadContent("rvs://h/movie");
  player.setDuration(1800);
  player.setCurrentPosition(600);
  player.pausePlaying();
  player.stopPlaying();
  player.playPause();
  EXPECT_EQ(process.lastArguments(), QStringList({"4242", QString::number(player.notificationHandle()), "rvs://h/movie"}));
}

TEST_F(h264PlayerTest, CommandsReachTheViewerOnlyWhenTheyMayAct) {
  player.loadContent("rvs://h/movie");
  // Before the viewer announced itself, commands are dropped.
  player.setDuration(1800);
  player.fastforward();
  auto viewer = announceViewer();
  EXPECT_EQ(player.viewerWindow(), viewer->handle());
  // A second start notice of the same viewer changes nothing.
  notify(winmsg::WM_VIEWER_STARTED, viewer->handle() + 1);
  EXPECT_EQ(player.viewerWindow(), viewer->handle());
  // The viewer learns the sound level first thing (once, for its one start).
  auto volume = viewer->read(5000);
  ASSERT_TRUE(volume.has_value());
  EXPECT_EQ(volume->message, winmsg::WM_VIEWER_VOLUME);

  player.fastforward();
  player.rewind();
  player.playPause();  // while playing: back to normal speed
  std::vector<quint64> got;
  for (int i = 0; i < 3; ++i) {
    auto m = viewer->read(5000);
    ASSERT_TRUE(m.has_value());
    got.push_back(m->message);
  }
  EXPECT_EQ(got, (std::vector<quint64>{winmsg::WM_VIEWER_FAST_FORWARD, winmsg::WM_VIEWER_REWIND, winmsg::WM_VIEWER_PLAY}));

  // A live channel (duration 0 or less) takes no trick play.
  for (qint64 d : {0LL, -1LL}) {
    player.setDuration(d);
    player.fastforward();
    player.rewind();
  }
  EXPECT_FALSE(viewer->read(200).has_value());
}

TEST_F(h264PlayerTest, ANewViewerStartsOnlyAfterTheOldOneHasGone) {
  process.endOnStop = false;
  player.loadContent("rvs://h/a");
  const winmsg::Handle first = player.notificationHandle();
  player.loadContent("rvs://h/b");
  EXPECT_EQ(process.stops, 1);
  EXPECT_EQ(process.starts.size(), 1u);  // b waits for a to go
  EXPECT_EQ(player.PlayerCurrentStatus(), Status::Playing);
  // What the old viewer posts now reaches nobody.
  QSignalSpy heard(&player, &h264Player::notification);
  winmsg::post(first, winmsg::WM_VIEWER_FINISHED, 0, 0);
  kelvotest::pump(300);
  EXPECT_TRUE(heard.isEmpty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(winmsg::post(first, winmsg::WM_VIEWER_FINISHED, 0, 0));  // and soon nothing is there at all
  process.end(true);
  ASSERT_TRUE(waitUntil([&] { return process.starts.size() == 2; }));
  EXPECT_EQ(process.lastArguments().value(2), "rvs://h/b");
  EXPECT_NE(player.notificationHandle(), first);
}

TEST_F(h264PlayerTest, AViewerThatIsLostIsReported) {
  QSignalSpy lost(&player, &h264Player::viewerLost);
  // Dies without a word.
  player.loadContent("rvs://h/a");
  process.end(false);
  ASSERT_TRUE(waitUntil([&] { return lost.size() == 1; }));
  EXPECT_TRUE(lost.at(0).at(0).toString().contains("stopped unexpectedly"));

  // Ends after it said it finished: nothing to report.
  player.loadContent("rvs://h/b");
  ASSERT_TRUE(winmsg::post(player.notificationHandle(), winmsg::WM_VIEWER_FINISHED, 0, 0));
  process.end(false);
  kelvotest::pump(300);
  EXPECT_EQ(lost.size(), 1);

  // Cannot be started at all.
  player.loadContent("rvs://h/c");
  process.failStart("No such file or directory");
  ASSERT_TRUE(waitUntil([&] { return lost.size() == 2; }));
  EXPECT_TRUE(lost.at(1).at(0).toString().contains("could not be started"));

  // Ended on purpose: nothing to report.
  player.loadContent("rvs://h/d");
  player.stopPlaying();
  kelvotest::pump(300);
  EXPECT_EQ(lost.size(), 2);
}

TEST_F(h264PlayerTest, FullScreenOnlyWhilePlaying) {
  player.fullScreen();
  EXPECT_FALSE(player.isFullScreen());
  player.loadContent("rvs://h/a");
  player.taggleFullScreen();
  EXPECT_TRUE(player.isFullScreen());
  EXPECT_TRUE(window.fullScreen);
  player.taggleFullScreen();
  EXPECT_FALSE(player.isFullScreen());
  player.taggleFullScreen();
  player.stopPlaying();  // unloading puts the normal layout back
  EXPECT_FALSE(player.isFullScreen());
}

TEST(h264PlayerTimeString, Table) {
  const struct {
    qint64 seconds;
    const char* text;
  } cases[] = {{0, "0:00.00"}, {59, "0:00.59"}, {3725, "1:02.05"}, {32768, "9:06.08"}, {360000, "100:00.00"}};
  for (const auto& c : cases) EXPECT_EQ(PlaybackTimes::TimeString(c.seconds), c.text) << c.seconds;
}

TEST_F(h264PlayerTest, EveryViewerLearnsTheSoundAndTheStatisticsAtItsStart) {
  // Chosen before any viewer runs: nothing to post to yet.
  player.setVolume(40, true, true);
  player.setStatistics(true);
  for (const char* url : {"rvs://h/news", "rvs://h/sports"}) {
    player.loadContent(url);
    auto viewer = announceViewer();
    auto volume = viewer->read(5000);
    ASSERT_TRUE(volume.has_value()) << url;
    EXPECT_EQ(volume->message, winmsg::WM_VIEWER_VOLUME) << url;
    EXPECT_EQ(volume->wParam, 40) << url;
    EXPECT_EQ(volume->lParam, winmsg::kVolumeMuted) << url;  // applied quietly, not shown
    auto statistics = viewer->read(5000);
    ASSERT_TRUE(statistics.has_value()) << url;
    EXPECT_EQ(statistics->message, winmsg::WM_VIEWER_STATISTICS) << url;
    EXPECT_EQ(statistics->wParam, 1) << url;
  }

  // Changes while a viewer runs reach it at once, the level shown; the statistics go off for good.
  player.loadContent("rvs://h/news");
  auto viewer = announceViewer();
  while (viewer->read(300)) {
  }
  player.setVolume(120, false, true);
  player.setStatistics(false);
  player.showChannelDigits(7, 2);
  auto volume = viewer->read(5000);
  ASSERT_TRUE(volume.has_value());
  EXPECT_EQ(volume->wParam, 100);  // clamped
  EXPECT_EQ(volume->lParam, winmsg::kVolumeShow);
  auto statistics = viewer->read(5000);
  ASSERT_TRUE(statistics.has_value());
  EXPECT_EQ(statistics->wParam, 0);
  auto digits = viewer->read(5000);
  ASSERT_TRUE(digits.has_value());
  EXPECT_EQ(digits->message, winmsg::WM_VIEWER_CHANNEL_DIGITS);
  EXPECT_EQ(digits->wParam, 7);
  EXPECT_EQ(digits->lParam, 2);

  player.loadContent("rvs://h/sports");
  auto next = announceViewer();
  ASSERT_TRUE(next->read(5000).has_value());  // the volume
  EXPECT_FALSE(next->read(300).has_value());  // and no statistics
}
