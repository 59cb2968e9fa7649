// The libmpv control with real media under a display: files, http streams, states, full screen and bookmarks.
#include "shell/local/forms/MpvMediaControl.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include "shell/local/Bookmark.h"
#include "shell/local/PlayerAdaptor.h"
#include "shell/session/PlayerProperties.h"
#include "tests/shell/local/forms/RangeHttpServer.h"
#include "tests/shell/local/forms/SampleClip.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

using kelvotest::pump;
using kelvotest::waitUntil;
using PlayState = MediaControl::PlayState;

namespace {

// What mpv drew into a window, read back from the X server (Qt's own grab never sees mpv's picture).
QImage shotOf(WId window) { return QGuiApplication::primaryScreen()->grabWindow(window).toImage(); }

// The test picture has many colours; a window mpv never drew into is one flat colour.
int coloursIn(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 4) {
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  }
  return colours.size();
}

}  // namespace

// Each test gets a fresh temporary directory whose cache folder holds its own copy of the sample
// clip. It also gets a PlayerProperties pointed at that folder and an adaptor that drives a new
// control the way the shell does.
class MpvMediaControlTest : public ::testing::Test {
 protected:
  // The order matters: the clip must exist and be copied into the cache before the media path is
  // set and the control is built. A fatal assertion here stops the test before its body runs.
  void SetUp() override {
    kelvotest::guiApp();
    ASSERT_TRUE(dir.isValid());
    const QString clip = kelvotest::sampleClip();
    ASSERT_FALSE(clip.isEmpty()) << "headend/make-sample-media could not make clip_small";
    // The trailing slash is kept so that cache + "clip_small.mp4" is exactly the URL the tests
    // expect the adaptor to build from a bare name.
    cache = dir.filePath("cache") + "/";
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_TRUE(QFile::copy(clip, cache + "clip_small.mp4"));
    prop.setMediaPath(cache);
    makeControl();
  }

  // The configuration test calls this a second time after changing environment variables, so
  // everything that reads the environment is built here and not in SetUp. A fatal assertion inside
  // this helper returns only from the helper, not from the test calling it.
  void makeControl() {
    home = std::make_unique<QWidget>();
    home->setGeometry(100, 100, 640, 420);
    control = new MpvMediaControl(home.get(), {QStringLiteral("null")});
    ASSERT_TRUE(control->isReady());
    // The surface sits 60 pixels below the top of home and fills the rest: 420 - 60 = 360, the
    // height the first test expects of its shot.
    control->widget()->setGeometry(0, 60, 640, 360);
    home->show();
    adaptor.setMediaPlayer(control);
    adaptor.setPlayerProp(&prop);
    // Every state change and error is recorded in order. Tests can then check that the first state
    // was Buffering, or that no error arrived at all.
    QObject::connect(control, &MediaControl::playStateChanged, [this](PlayState s) { states << s; });
    QObject::connect(control, &MediaControl::mediaError, [this](const QString& why) { errors << why; });
  }

  // Polls until the control reports the state. Opening real media can take long on a loaded
  // machine, hence the 30 s default.
  bool reaches(PlayState state, int ms = 30000) {
    return waitUntil([&] { return control->playState() == state; }, ms);
  }
  // The position goes on by at least step seconds.
  bool positionRises(double step = 0.5) {
    // The start is read once before waiting. With from = 1.2 and step 0.5, the wait succeeds once
    // the position reaches 1.7.
    const double from = control->currentPosition();
    return waitUntil([&] { return control->currentPosition() >= from + step; });
  }

  // Members are destroyed in reverse order: the adaptor goes before home and the control under it,
  // and the directory holding the clip goes last.
  QTemporaryDir dir;
  QString cache;
  PlayerProperties prop;
  std::unique_ptr<QWidget> home;
  MpvMediaControl* control = nullptr;
  PlayerAdaptor adaptor;
  QList<PlayState> states;
  QStringList errors;
};

// A bare name is resolved against the media path, giving the full cache path checked on the next
// line.
TEST_F(MpvMediaControlTest, FileOfTheMovieCachePlaysWithItsPicture) {
  adaptor.loadContent("clip_small.mp4");
  EXPECT_EQ(control->URL(), cache + "clip_small.mp4");
  ASSERT_TRUE(reaches(PlayState::Playing));
  ASSERT_FALSE(states.isEmpty());
  EXPECT_EQ(states.first(), PlayState::Buffering) << "opening shows as buffering";
  ASSERT_TRUE(positionRises());
  ASSERT_TRUE(positionRises());
  // The sample clip is 8 s long; the tolerance allows for how the container reports its length.
  EXPECT_NEAR(control->duration(), 8.0, 0.5);

  // Paused, the picture stays however long a loaded machine takes to read it back.
  adaptor.justPause();
  QImage shot;
  // Each attempt grabs the window afresh. At least 16 distinct colours means mpv's picture is
  // there, while an undrawn window counts 1.
  ASSERT_TRUE(waitUntil([&] {
    shot = shotOf(control->widget()->winId());
    return coloursIn(shot) >= 16;
  }));
  // The shot matches the 640x360 geometry the surface was given in makeControl.
  EXPECT_EQ(shot.size(), QSize(640, 360));
  shot.save(QStringLiteral(KELVO_TEST_OUTPUT) + "/local_player_picture.png");
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(MpvMediaControlTest, PauseHoldsThePositionPlayGoesOnStopStartsAgain) {
  adaptor.loadContent("clip_small.mp4");
  ASSERT_TRUE(reaches(PlayState::Playing));
  ASSERT_TRUE(positionRises());

  // The state is checked straight after the call with no wait, so playPause must change it at
  // once.
  adaptor.playPause();
  EXPECT_EQ(control->playState(), PlayState::Paused);
  // Pictures decoded before mpv took the pause may still move the position a little.
  ASSERT_TRUE(waitUntil([&] {
    // The wait succeeds only once the position stays unchanged for a full 400 ms sample.
    const double before = control->currentPosition();
    pump(400);
    return control->currentPosition() == before;
  }));
  const double held = control->currentPosition();
  pump(1000);
  // Exact equality holds because a settled pause leaves the position untouched.
  EXPECT_EQ(control->currentPosition(), held);
  EXPECT_EQ(control->playState(), PlayState::Paused);

  adaptor.playPause();
  EXPECT_EQ(control->playState(), PlayState::Playing);
  EXPECT_TRUE(positionRises());

  adaptor.stopPlaying();
  EXPECT_EQ(control->playState(), PlayState::Stopped);
  // Stopping resets the position to 0 at once, before mpv reports anything.
  EXPECT_EQ(control->currentPosition(), 0);
  pump(500);
  EXPECT_EQ(control->playState(), PlayState::Stopped) << "mpv's own end of the stopped media changes nothing";

  // The limit of 3 s leaves room for the time it takes to reach Playing again from the beginning.
  control->play();
  ASSERT_TRUE(reaches(PlayState::Playing));
  EXPECT_LT(control->currentPosition(), 3.0) << "a stopped title starts from the beginning";
}

TEST_F(MpvMediaControlTest, ShortTitleReachesItsEndAndPlaysAgain) {
  adaptor.loadContent("clip_small.mp4");
  ASSERT_TRUE(reaches(PlayState::Playing));
  // A seek to 6.5 s of the 8 s clip leaves about 1.5 s before its end.
  adaptor.gotoPosition("6.5");
  ASSERT_TRUE(reaches(PlayState::MediaEnded));
  EXPECT_TRUE(errors.isEmpty());
  EXPECT_EQ(control->URL(), cache + "clip_small.mp4") << "the ended media stays set";

  control->play();
  ASSERT_TRUE(reaches(PlayState::Playing));
  EXPECT_TRUE(positionRises());
}

TEST_F(MpvMediaControlTest, MissingFileRaisesTheErrorEvent) {
  adaptor.loadContent("no_such_title.mp4");
  ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
  EXPECT_EQ(errors.size(), 1);
  EXPECT_EQ(control->playState(), PlayState::Stopped);
  EXPECT_EQ(control->URL(), cache + "no_such_title.mp4");
  EXPECT_FALSE(states.contains(PlayState::Playing));
}

TEST_F(MpvMediaControlTest, HttpStreamPlays) {
  QFile clip(cache + "clip_small.mp4");
  ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
  // The server holds the whole clip in memory and serves it over HTTP.
  RangeHttpServer server(clip.readAll());
  adaptor.loadStreamingContent(server.url());
  ASSERT_TRUE(reaches(PlayState::Playing));
  EXPECT_TRUE(positionRises());
  EXPECT_GE(server.requests(), 1);
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
  // A stream leaves no bookmark file behind.
  EXPECT_FALSE(QFileInfo::exists(Bookmark::fileFor(server.url())));
}

TEST_F(MpvMediaControlTest, ReplacingAnOpeningMediaLeavesNoStaleEvents) {
  // The second load replaces the first before its failure can be reported. The pump afterwards
  // gives any late error time to show up.
  adaptor.loadContent("no_such_title.mp4");
  adaptor.loadContent("clip_small.mp4");
  ASSERT_TRUE(reaches(PlayState::Playing));
  pump(500);
  EXPECT_TRUE(errors.isEmpty()) << "the failure belonged to the media already replaced";
  EXPECT_EQ(control->playState(), PlayState::Playing);
}

TEST_F(MpvMediaControlTest, OpeningRightAfterAStopOrCloseStillPlays) {
  const QString film = cache + "clip_small.mp4";
  // Each case runs its reopen three times, and each round first waits for Playing. That makes 4 ×
  // 3 = 12 reopens, and the wait after the loop checks the last one.
  struct Case {
    const char* name;
    std::function<void()> reopen;
  } cases[] = {
      {"stop, play", [&] { control->stop(); control->play(); }},
      {"stop, set the same media", [&] { control->stop(); control->setURL(film); }},
      {"close, set the media", [&] { control->setURL(QString()); control->setURL(film); }},
      {"stop, close, resume",
       [&] {
         adaptor.stopPlaying();
         adaptor.unloadContent();
         // Resuming at "2" reopens the title at 2 s.
         adaptor.loadContentAndResume(film, "2");
       }},
  };
  // The first open happens before the loop, so round 0 of the first case has something to wait
  // for.
  control->setURL(film);
  for (const auto& c : cases) {
    for (int round = 0; round < 3; ++round) {
      // The trace adds the case name to any failure reported in this round.
      SCOPED_TRACE(c.name);
      ASSERT_TRUE(reaches(PlayState::Playing));
      c.reopen();
    }
  }
  ASSERT_TRUE(reaches(PlayState::Playing));
  EXPECT_TRUE(positionRises());
  EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(MpvMediaControlTest, BookmarkWrittenWhilePlayingResumesThere) {
  const QString film = cache + "clip_small.mp4";
  adaptor.loadContent("clip_small.mp4");
  ASSERT_TRUE(reaches(PlayState::Playing));
  // Waiting to reach 3.2 s leaves margin for the bookmark written at stop to read at least 3.
  ASSERT_TRUE(waitUntil([&] { return control->currentPosition() >= 3.2; }));
  adaptor.stopPlaying();
  // Stopping writes the bookmark; readPosition gives the saved line as an optional string.
  const auto line = Bookmark::readPosition(Bookmark::fileFor(film));
  ASSERT_TRUE(line.has_value());
  const double saved = line->toDouble();
  EXPECT_GE(saved, 3);
  adaptor.unloadContent();
  EXPECT_EQ(Bookmark::readPosition(Bookmark::fileFor(film)), line) << "unloading a stopped title keeps its place";

  // Only the states of the resumed load are recorded from here on.
  states.clear();
  adaptor.loadContentAndResume(film, *line);
  ASSERT_TRUE(reaches(PlayState::Playing));
  // The position must be no earlier than the bookmark minus 0.1 s, and under 4 s past it.
  EXPECT_GE(control->currentPosition(), saved - 0.1);
  EXPECT_LT(control->currentPosition(), saved + 4);
  EXPECT_TRUE(positionRises());
}

TEST_F(MpvMediaControlTest, FullScreenCoversTheScreenAndLeavesAgain) {
  adaptor.loadContent("clip_small.mp4");
  ASSERT_TRUE(reaches(PlayState::Playing));
  MpvVideoSurface* surface = control->widget();
  const WId window = surface->winId();
  const QRect placed = surface->geometry();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();

  // Seeking back to 0 gives the 8 s clip the most time left to cover the full-screen checks.
  adaptor.gotoPosition("0");
  control->setFullScreen(true);
  EXPECT_TRUE(control->fullScreen());
  // fullScreen() turns true at once, but the window reaches screen size only after the window
  // system places it, so the geometry is awaited.
  ASSERT_TRUE(waitUntil([&] { return surface->isWindow() && surface->geometry() == screen; }));
  EXPECT_EQ(surface->winId(), window) << "mpv keeps drawing into the same window";
  QImage shot;
  ASSERT_TRUE(waitUntil([&] {
    // Window 0 grabs the whole screen, not just the surface.
    shot = shotOf(0);
    // The picture fills the screen: it shows at the left and at the right edge alike.
    return coloursIn(shot.copy(0, 0, screen.width() / 4, screen.height())) >= 8 &&
           coloursIn(shot.copy(screen.width() * 3 / 4, 0, screen.width() / 4, screen.height())) >= 8;
  }));
  shot.save(QStringLiteral(KELVO_TEST_OUTPUT) + "/local_player_full_screen.png");
  EXPECT_EQ(control->playState(), PlayState::Playing);

  // Escape asks to come back.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers the key press synchronously, so the checks below run after it has been
  // handled.
  QCoreApplication::sendEvent(surface, &escape);
  EXPECT_FALSE(control->fullScreen());
  EXPECT_EQ(surface->parentWidget(), home.get());
  EXPECT_EQ(surface->geometry(), placed);
  EXPECT_EQ(surface->winId(), window);
  // Seeking to 1 s leaves time to see the position rise.
  adaptor.gotoPosition("1");
  EXPECT_TRUE(positionRises(0.3)) << "playback went on through both changes";
  adaptor.justPause();
  ASSERT_TRUE(waitUntil([&] { return coloursIn(shotOf(window)) >= 16; }));
}

TEST_F(MpvMediaControlTest, UsersOwnMpvConfigurationAndScriptsAreIgnored) {
  // A configuration that would start every title at 5 s, and a script that would leave a mark.
  QTemporaryDir userHome;
  // The script creates this file if mpv ever runs it.
  const QString marker = userHome.filePath("script-ran");
  // Both folders get the same files, covering MPV_HOME and the mpv folder under XDG_CONFIG_HOME.
  for (const QString& folder : {userHome.filePath("mpv"), userHome.filePath("config/mpv")}) {
    ASSERT_TRUE(QDir().mkpath(folder + "/scripts"));
    QFile conf(folder + "/mpv.conf");
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("start=5\nvo=null\n");
    QFile script(folder + "/scripts/mark.lua");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("io.open('" + marker + "', 'w'):close()\n").toUtf8());
  }
  // isNull tells an unset variable from an empty one, so each is restored exactly as it was.
  const QByteArray oldMpvHome = qgetenv("MPV_HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("MPV_HOME", userHome.filePath("mpv").toUtf8());
  qputenv("XDG_CONFIG_HOME", userHome.filePath("config").toUtf8());
  // The adaptor is detached from the old control before home and the control built under it are
  // destroyed.
  adaptor.setMediaPlayer(nullptr);
  home.reset();
  states.clear();
  // The variables are set only while the new control is created and are restored right after.
  makeControl();
  oldMpvHome.isNull() ? qunsetenv("MPV_HOME") : qputenv("MPV_HOME", oldMpvHome);
  oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);

  adaptor.loadContent("clip_small.mp4");
  ASSERT_TRUE(reaches(PlayState::Playing));
  EXPECT_LT(control->currentPosition(), 3.0);
  adaptor.justPause();
  ASSERT_TRUE(waitUntil([&] { return coloursIn(shotOf(control->widget()->winId())) >= 16; }))
      << "the picture still goes to the shell's window";
  // The pause gives a script that did run time to leave its mark.
  pump(500);
  EXPECT_FALSE(QFileInfo::exists(marker));
}
