// The screenshot tour: each step drives the player the way a subscriber does (clicks in the guide,
// keys on the picture, buttons of the dialogs) and waits for what the subscriber would see.
#include "tour/Tour.h"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "devkit/EventLoopWaits.h"
#include "devkit/FloorView.h"
#include "devkit/PictureWatch.h"
#include "devkit/PopupLog.h"
#include "shell/playback/PlaybackTimes.h"
#include "shell/session/forms/popupwindow.h"
#include "tour/DemoPlayer.h"
#include "winmsg/Messages.h"

using kelvotest::pump;
using kelvotest::waitUntil;
using Button = GuidePanelModel::Button;

namespace {

// A point no channel of which is brighter than this is black.
constexpr int kDark = 40;
// The second headend's stream server sends at most this: below the top bitrate (1500) of the
// three-bitrate title, so the player has to switch down.
constexpr int kSlowRvsKbps = 700;
// Its downloads trickle at this rate, slow enough to see the progress of a megabyte title.
constexpr int kSlowFtpKBps = 128;

// Every viewer started while it lives: the stream's name and start position, and the last position
// shown before that start. Its connections end with it (the player outlives each step).
class ViewerRuns : public QObject {
 public:
  // Each Playing status appends one entry to all three lists at once, so index i of names,
  // positions and shownBefore always describes the same start. The lambdas hold the player by
  // reference, so a ViewerRuns must not outlive it. Its connections use this object as context, so
  // they end when it is destroyed at the end of a step.
  explicit ViewerRuns(h264Player& player) {
    connect(&player, &h264Player::statusChanged, this, [this, &player](h264Player::Status s) {
      if (s != h264Player::Status::Playing) return;
      // Keeps the URL's path without its leading slash: a URL whose path is /ad_1 is recorded as
      // ad_1, the name the advertisement steps look for.
      names << QUrl(player.currentUrl()).path().mid(1);
      positions << player.startPosition();
      // Copies the last position the viewer reported before this start, so shownBefore[i] is where
      // the previous run was when run i began.
      shownBefore << lastShown_;
    });
    connect(&player, &h264Player::notification, this, [this](quint64 message, qint64 wParam, qint64) {
      // Only WM_VIEWER_POSITION updates the position, and its wParam is taken as that position;
      // the other notifications are ignored.
      if (message == winmsg::WM_VIEWER_POSITION) lastShown_ = wParam;
    });
  }
  QStringList names;
  QList<qint64> positions, shownBefore;

 private:
  qint64 lastShown_ = 0;
};

// Formats milliseconds as seconds with two decimals: 1500 gives "1.50 s", 98765 gives "98.77 s".
QString seconds(qint64 ms) { return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'f', 2); }

}  // namespace

Tour::Tour(QString outDir, DemoAccount account) : outDir_(std::move(outDir)), account_(std::move(account)) {}

Tour::~Tour() = default;

QString Tour::pagePath() const { return outDir_ + QStringLiteral("/index.html"); }

QString Tour::shoot(const QString& name) {
  // shots_ is incremented before use, so the first shot is numbered 01; the number is zero-padded
  // to two digits, so a third shot named guide becomes screenshots/03-guide.png, and the hundredth
  // takes three digits.
  const QString relative = QStringLiteral("screenshots/%1-%2.png").arg(++shots_, 2, 10, QLatin1Char('0')).arg(name);
  // Window id 0 grabs the whole primary screen, dialogs and the viewer's picture included; the
  // result of save is not checked, and the path is returned either way.
  QGuiApplication::primaryScreen()->grabWindow(0).save(outDir_ + u'/' + relative);
  // Flushed at once so that a process reading piped output sees each shot as it is taken, not when
  // the buffer fills.
  std::printf("tour: %s\n", qPrintable(relative));
  std::fflush(stdout);
  return relative;
}

void Tour::shown(const QString& title, const QString& line, const QString& shotName) {
  // Takes the screenshot before recording, so the report gets the relative path that shoot
  // returned for this shot.
  report_.shown(title, line, shoot(shotName));
}

void Tour::notShown(const QString& title, const QString& line, const QString& why) {
  // A step that fails is still recorded in the report with its reason, but no screenshot is taken.
  std::printf("tour: not shown: %s (%s)\n", qPrintable(title), qPrintable(why));
  std::fflush(stdout);
  report_.notShown(title, line, why);
}

void Tour::figureMs(const QString& name, qint64 ms, const QString& note) {
  // A negative time is written as "not measured": the picture waits pass a negative result on a
  // timeout, and signInMs is -1 until a sign-in succeeds.
  report_.figure(name, ms < 0 ? QStringLiteral("not measured") : QStringLiteral("%1 ms").arg(ms), note);
}

QVector<QRgb> Tour::pictureArea(DemoPlayer& p) { return kelvotest::PictureWatch::sample(p.player()); }

qint64 Tour::untilPicture(DemoPlayer& p, const QElapsedTimer& since, const QVector<QRgb>& before, int timeoutMs) {
  return kelvotest::PictureWatch::untilPicture(p.player(), since, before, timeoutMs);
}

// Brings the player back to a quiet guide between steps: stops the viewer and the local player,
// waits for the viewer process to end, resets the picture area, reloads the guide if hidden, and
// waits for it to be shown and idle. The waits' results are ignored, so the next step starts even
// if one of them ran out.
void Tour::rest(DemoPlayer& p) {
  PlayerAssembly& player = p.player();
  // stopPlaying is called only when the viewer is Playing; a paused or stopped viewer is left as
  // it is.
  if (kelvotest::viewerOf(player).PlayerCurrentStatus() == h264Player::Status::Playing)
    kelvotest::viewerOf(player).stopPlaying();
  player.mediaPlayer().stopPlaying();
  player.mediaPlayer().unloadContent();
  // Waits for the viewer process to end, so the next step's click does not meet a viewer still
  // running from this one.
  waitUntil([&] { return !player.viewerSpawner().isRunning(); }, 10000);
  player.window().resetPictureArea();
  if (!player.guide()->isGuideVisible()) player.window().loadStbEProgramGuide();
  // The guide must be visible and not busy, so the clicks of the next step reach loaded items.
  waitUntil([&] { return player.guide()->isGuideVisible() && !player.guide()->isBusy(); }, 15000);
  pump(500);
}

bool Tour::run() {
  // Old screenshots are removed first, so the folder holds only the shots of this run and no stale
  // file keeps an old number.
  QDir shots(outDir_ + QStringLiteral("/screenshots"));
  shots.mkpath(QStringLiteral("."));
  for (const QString& old : shots.entryList({QStringLiteral("*.png")}, QDir::Files)) shots.remove(old);

  kelvotest::DemoHeadend fast;
  QString error;
  bool signedIn = false;
  // If the first headend does not start, only the sign-in is reported as not shown; the later
  // steps of this headend are neither shown nor reported.
  if (!fast.start({}, &error)) {
    notShown(QStringLiteral("Sign-in"), {}, QStringLiteral("the demo headend did not start: ") + error);
  } else {
    // headend_ points at this local headend only while it lives, so rental can read token counts;
    // it is set back to null right after the headend is stopped.
    headend_ = &fast;
    // Audio goes to the null output, and an empty movie folder gives a cache folder of this run
    // only.
    DemoPlayer p(fast, {QStringLiteral("null"), {}});
    // The steps depend on their order: channelUp needs the live channel that liveChannel left
    // playing, and each of the others starts with rest or reuses the guide state the previous step
    // left.
    signedIn = signIn(p);
    if (signedIn) {
      liveChannel(p);
      channelUp(p);
      freeTitle(p);
      rental(p);
      preRoll(p);
      intervalAdvertisement(p);
      // Quiets the player while p still exists, before it is destroyed at the end of this block.
      rest(p);
    }
  }
  // stop is called whether or not start succeeded.
  fast.stop();
  headend_ = nullptr;

  // A second headend whose stream server is slow (the bitrate switch) and whose downloads trickle
  // (the progress): a fresh player signs in there and goes on.
  kelvotest::DemoHeadend slow;
  // The throttled rates force the bitrate switch and make the download progress slow enough to
  // photograph.
  kelvotest::DemoHeadend::Options slowly;
  slowly.rvsRateKbps = kSlowRvsKbps;
  slowly.ftpRateKBps = kSlowFtpKBps;
  // These titles match the titles of the steps run on this headend, so a failure here still gives
  // the report one entry per step.
  const QStringList remaining = {QStringLiteral("Bitrate switch"), QStringLiteral("Download"),
                                 QStringLiteral("Local playback"), QStringLiteral("Media library"),
                                 QStringLiteral("Movie cache manager")};
  if (!slow.start(slowly, &error)) {
    for (const QString& t : remaining)
      notShown(t, {}, QStringLiteral("the second demo headend did not start: ") + error);
  } else {
    // A fresh player on the second headend; it signs in without hooks, so no login shots and no
    // sign-in time are taken here.
    DemoPlayer p(slow, {QStringLiteral("null"), {}});
    if (!p.signIn(account_)) {
      for (const QString& t : remaining)
        notShown(t, {}, QStringLiteral("the player could not sign in to the second headend"));
    } else {
      // download must come before localPlayback, mediaLibrary and cacheManager, which use the
      // concert it puts into the movie cache.
      bitrateSwitch(p);
      download(p);
      localPlayback(p);
      mediaLibrary(p);
      cacheManager(p);
      rest(p);
    }
  }
  slow.stop();
  // The page is written once, after both headends, whatever steps failed.
  report_.write(pagePath());
  // The result reflects only the sign-in on the first headend; failures on the second appear only
  // in the report.
  return signedIn;
}

bool Tour::signIn(DemoPlayer& p) {
  DemoPlayer::Hooks hooks;
  // The hooks capture this object by reference and run inside p.signIn, while the login page and
  // the splash are on screen.
  hooks.filledIn = [&] {
    // Lets the filled-in page paint before the screen is grabbed.
    pump(800);
    shown(QStringLiteral("Login page"),
          QStringLiteral("The login page, filled in with the demo account: provider \"%1\", user id \"%2\", the "
                         "password as stars and \"Save the password\" checked. Enter signs in.")
              .arg(account_.provider, account_.user),
          QStringLiteral("login-page"));
  };
  // The timer starts after the 250 ms pump, during which the exchange still runs, so the returned
  // time covers only the screen grab that holds the event loop.
  hooks.signingIn = [&]() -> qint64 {
    pump(250);  // the splash paints; the exchange goes on meanwhile
    QElapsedTimer held;
    held.start();
    shown(QStringLiteral("Signing in"),
          QStringLiteral("Enter pressed: the splash window shows the steps of the exchange with the authentication "
                         "server while the guide loads behind it."),
          QStringLiteral("signing-in"));
    return held.elapsed();
  };
  if (!p.signIn(account_, hooks)) {
    notShown(QStringLiteral("Guide"), {}, QStringLiteral("the sign-in did not reach the guide"));
    return false;
  }
  // Recorded only after a successful sign-in; on failure the step returns before any figure is
  // written.
  figureMs(QStringLiteral("Sign-in: Enter to the guide"), p.signInMs(),
           QStringLiteral("from Enter on the login page until the guide shows with its items wired, over loopback; "
                          "the guide timer's 2 s included"));
  // The guide's page must finish painting before the pause and the shot, or the shot could show a
  // half-drawn page.
  p.guidePage().waitPainted();
  pump(1200);
  shown(QStringLiteral("Guide"),
        QStringLiteral("Signed in: the provider's guide with its channels (News, Sports, the looping Classics), the "
                       "tabs of the catalogue and the downloads, and the buttons of the media library, movie cache "
                       "and download queue."),
        QStringLiteral("guide"));
  return true;
}

void Tour::liveChannel(DemoPlayer& p) {
  const QString title = QStringLiteral("Live channel");
  const QString line = QStringLiteral(
      "A click on \"Kelvo News\" in the guide: the guide gives way, and the viewer "
      "process draws the live channel into the player's picture area.");
  // Sampled before the click, so the picture wait can tell the first channel picture from the
  // guide it replaces.
  const QVector<QRgb> guide = pictureArea(p);
  QElapsedTimer t;
  t.start();
  if (!p.guidePage().click(QStringLiteral("ch-news")))
    return notShown(title, line, QStringLiteral("the item could not be clicked"));
  // The time is measured from t, started before the click, and is negative if no picture came.
  const qint64 ms = untilPicture(p, t, guide);
  figureMs(QStringLiteral("Click to picture: live channel"), ms,
           QStringLiteral("click on the guide item to the first picture in the picture area (hit report, channel feed, "
                          "viewer start, RVS prebuffer)"));
  // The figure is recorded even on failure, as "not measured", before the step is reported as not
  // shown.
  if (ms < 0) return notShown(title, line, QStringLiteral("no picture within 30 s"));
  // Lets the channel play a while so the shot shows moving picture and not the first frame.
  pump(2500);
  shown(title, line, QStringLiteral("live-channel"));
}

void Tour::channelUp(DemoPlayer& p) {
  const QString title = QStringLiteral("Channel up");
  const QString line = QStringLiteral(
      "Page Down while the news plays tunes the next channel of the guide without "
      "going back to it: \"Kelvo Sports\" plays.");
  // The viewer still plays the news channel that liveChannel started; without it this step reports
  // nothing tuned.
  h264Player& viewer = kelvotest::viewerOf(p.player());
  if (viewer.PlayerCurrentStatus() != h264Player::Status::Playing)
    return notShown(title, line, QStringLiteral("no live channel was playing"));
  // Both the run number and the URL must change: a new run of the same URL would mean a restart,
  // not a channel change.
  const QString before = viewer.currentUrl();
  const quint64 run = viewer.runNumber();
  const QVector<QRgb> news = pictureArea(p);
  QElapsedTimer t;
  t.start();
  // The key goes to the picture widget, where the channel keys are taken, not to the guide.
  QTest::keyClick(p.player().window().h264Screen(), Qt::Key_PageDown);
  if (!waitUntil([&] { return viewer.runNumber() != run && viewer.currentUrl() != before; }, 5000))
    return notShown(title, line, QStringLiteral("Page Down tuned no other channel (channel keys not in this build)"));
  const qint64 ms = untilPicture(p, t, news);
  figureMs(QStringLiteral("Channel change: key to picture"), ms,
           QStringLiteral("Page Down on the picture to the next channel's first picture"));
  if (ms < 0) return notShown(title, line, QStringLiteral("the next channel showed no picture within 30 s"));
  pump(2500);
  // The line is rebuilt with the name from the player's state, so the text names the channel that
  // actually plays; the fixed line is used only for the failure.
  shown(title,
        QStringLiteral("Page Down while the news plays tunes the next channel of the guide without going back to "
                       "it: \"%1\" plays.")
            .arg(kelvotest::stateOf(p.player()).video_name),
        QStringLiteral("channel-up"));
}

void Tour::freeTitle(DemoPlayer& p) {
  const QString title = QStringLiteral("Free title");
  const QString line = QStringLiteral(
      "A free title of the catalogue, \"Open Skies\", plays with the control bar: "
      "its time and length, and the transport buttons.");
  // Stops the live channel and returns to the guide before the catalogue tab is opened.
  rest(p);
  if (!p.guidePage().openPage(QStringLiteral("catalogue.html")))
    return notShown(title, line, QStringLiteral("the catalogue did not open"));
  p.guidePage().waitPainted();
  pump(800);
  shown(QStringLiteral("Catalogue"),
        QStringLiteral("The catalogue tab of the guide: free, subscription and pay-per-view titles, and titles with "
                       "advertisements."),
        QStringLiteral("catalogue"));
  PlayerAssembly& player = p.player();
  h264Player& viewer = kelvotest::viewerOf(player);
  const QVector<QRgb> guide = pictureArea(p);
  QElapsedTimer t;
  t.start();
  if (!p.guidePage().click(QStringLiteral("vod-free")))
    return notShown(title, line, QStringLiteral("the item could not be clicked"));
  const qint64 ms = untilPicture(p, t, guide);
  figureMs(QStringLiteral("Click to picture: free title"), ms,
           QStringLiteral("click on the guide item to the first picture (subscription check, feed, viewer)"));
  if (ms < 0) return notShown(title, line, QStringLiteral("no picture within 30 s"));
  // The result is ignored: the shot is taken even if the position never reaches 3 within 20 s.
  waitUntil([&] { return viewer.currentPosition() >= 3; }, 20000);
  // Each step moves the pointer to an offset from the screen centre that differs from the previous
  // move, so every call is a real move of the pointer.
  QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center() + QPoint(40, 40));  // the controls show
  pump(1200);
  shown(title, line, QStringLiteral("free-title"));

  // Space pauses: the viewer process ends and the bar offers play.
  QWidget* picture = player.window().h264Screen();
  QTest::keyClick(picture, ' ');
  // Pausing ends the viewer process, so the step waits for the spawner to stop before checking the
  // status.
  waitUntil([&] { return !player.viewerSpawner().isRunning(); }, 10000);
  pump(800);
  // If the title did not pause, only the Paused shot is reported as not shown and the step still
  // goes on with "p".
  if (viewer.PlayerCurrentStatus() == h264Player::Status::Paused)
    shown(QStringLiteral("Paused"),
          QStringLiteral("Space pauses at %1: the viewer process has ended, the bar shows the play button in place of "
                         "pause.")
              .arg(PlaybackTimes::TimeString(viewer.currentPosition())),
          QStringLiteral("paused"));
  else
    notShown(QStringLiteral("Paused"), {}, QStringLiteral("space did not pause"));

  // "p" resumes in a new viewer at the position; "f" and "r" ask the server for trick play.
  QTest::keyClick(picture, 'p');
  // The position is taken just after "p"; the resume counts only when a viewer window exists and
  // the position is more than one past it, e.g. paused at 10 the wait ends at 12 or later.
  const qint64 paused = viewer.currentPosition();
  if (!waitUntil([&] { return viewer.viewerWindow() != 0 && viewer.currentPosition() > paused + 1; }, 20000))
    return notShown(QStringLiteral("Fast forward"), {}, QStringLiteral("the title did not resume"));
  QTest::keyClick(picture, 'f');
  QTest::keyClick(picture, 'f');
  pump(1800);
  shown(QStringLiteral("Fast forward"),
        QStringLiteral("\"f\" twice: the server sends the title four times as fast and the viewer writes the speed "
                       "on the picture."),
        QStringLiteral("fast-forward"));
  // Rewind is taken at normal speed only: "p" first, as a subscriber would.
  QTest::keyClick(picture, 'p');
  // The pause lets the title return to normal speed before "r" is pressed.
  pump(1000);
  QTest::keyClick(picture, 'r');
  pump(1800);
  shown(QStringLiteral("Rewind"),
        QStringLiteral(
            "\"p\" back to normal speed, then \"r\": the title runs backwards, with the speed on the picture."),
        QStringLiteral("rewind"));
  // "S" stops the title; the step ends once the guide is visible again, leaving the next step's
  // rest little to do.
  QTest::keyClick(picture, 'S');
  waitUntil([&] { return player.guide()->isGuideVisible(); }, 15000);
}

void Tour::rental(DemoPlayer& p) {
  const QString title = QStringLiteral("Pay-per-view rental");
  const QString line = QStringLiteral(
      "A pay-per-view title, \"The Heist\", asks before anything is charged: its "
      "cost in money and tokens, the rental period, OK and Cancel.");
  rest(p);
  // Tokens are read before the click, so the difference after OK is the charge; without a headend
  // both reads give -1 and the charge shows as 0.
  const int tokens = headend_ ? headend_->tokens(qPrintable(account_.user)) : -1;
  QtFlowDialogs& dialogs = p.player().dialogs();
  if (!p.guidePage().click(QStringLiteral("vod-ppv")))
    return notShown(title, line, QStringLiteral("the item could not be clicked"));
  if (!waitUntil([&] { return dialogs.rentalOpen(); }, 20000))
    return notShown(title, line, QStringLiteral("the rental question did not open"));
  pump(800);
  shown(title, line, QStringLiteral("rental-question"));
  // The question dialog is the baseline, so the timer measures OK to the first picture that
  // differs from it.
  const QVector<QRgb> question = pictureArea(p);
  QElapsedTimer t;
  t.start();
  // OK is clicked on the dialog's own button, as a subscriber would; the timer was started just
  // before.
  QTest::mouseClick(dialogs.rentalDialog()->ok(), Qt::LeftButton);
  const qint64 ms = untilPicture(p, t, question);
  figureMs(QStringLiteral("Rental: OK to picture"), ms,
           QStringLiteral("OK on the rental question to the first picture (the charge, the feed, the viewer)"));
  if (ms < 0) return notShown(QStringLiteral("Rented title plays"), {}, QStringLiteral("no picture within 30 s"));
  pump(2000);
  // Read after the picture shows and a 2 s pause: with 20 tokens before and 15 after, the report
  // records 5.
  const int left = headend_ ? headend_->tokens(qPrintable(account_.user)) : -1;
  report_.figure(
      QStringLiteral("Rental: tokens charged"), QString::number(tokens - left),
      QStringLiteral("the account's tokens at the headend, %1 before the rental and %2 after").arg(tokens).arg(left));
  shown(QStringLiteral("Rented title plays"),
        QStringLiteral("After OK the provider charged %1 tokens for the rental and \"The Heist\" plays.")
            .arg(tokens - left),
        QStringLiteral("rented-title"));
}

void Tour::preRoll(DemoPlayer& p) {
  const QString title = QStringLiteral("Pre-roll advertisement");
  const QString line = QStringLiteral(
      "\"Mountain Trail\" starts with an advertisement: the advertisement plays "
      "first, with the bar's buttons hidden while it runs.");
  rest(p);
  PlayerAssembly& player = p.player();
  // Created before the click, so the advertisement's start and those after it are all recorded.
  ViewerRuns starts(kelvotest::viewerOf(player));
  const QVector<QRgb> guide = pictureArea(p);
  if (!p.guidePage().click(QStringLiteral("vod-preroll")))
    return notShown(title, line, QStringLiteral("the item could not be clicked"));
  // Requires both the advertisement's stream name and the player's advertisement state, so another
  // stream that happens to start does not count.
  if (!waitUntil([&] { return starts.names.contains(QStringLiteral("ad_1")) && kelvotest::stateOf(player).ad_playing; }, 30000))
    return notShown(title, line, QStringLiteral("no advertisement started"));
  QElapsedTimer t;
  t.start();
  // t starts only after the advertisement was detected, so only success matters here and no time
  // is recorded.
  if (untilPicture(p, t, guide) < 0)
    return notShown(title, line, QStringLiteral("the advertisement showed no picture"));
  QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center() + QPoint(-40, 40));
  pump(1500);
  shown(title, line, QStringLiteral("pre-roll"));
  // The advertisement's picture is the baseline for the title's first picture; the result of that
  // wait is ignored.
  const QVector<QRgb> advertisement = pictureArea(p);
  // The title is taken as the third recorded start, and positions[2] below is read from that same
  // start.
  if (!waitUntil([&] { return starts.names.size() >= 3; }, 60000))
    return notShown(QStringLiteral("After the pre-roll"), {},
                    QStringLiteral("the title did not follow the advertisement"));
  t.start();
  untilPicture(p, t, advertisement);
  QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center() + QPoint(40, -40));  // the controls show
  pump(1500);
  shown(QStringLiteral("After the pre-roll"),
        QStringLiteral("The advertisement is over and \"Mountain Trail\" plays from its beginning (started at %1 s), "
                       "with the bar's buttons back.")
            .arg(starts.positions.value(2)),
        QStringLiteral("after-pre-roll"));
}

void Tour::intervalAdvertisement(DemoPlayer& p) {
  const QString title = QStringLiteral("Interval advertisement");
  rest(p);
  PlayerAssembly& player = p.player();
  // Recording starts before the click, so index 1 is the first start after the title's own start.
  ViewerRuns starts(kelvotest::viewerOf(player));
  if (!p.guidePage().click(QStringLiteral("vod-interval")))
    return notShown(title, {}, QStringLiteral("the item could not be clicked"));
  QVector<QRgb> programme;
  if (!waitUntil(
          [&] {
            // While fewer than two starts are recorded, each poll resamples the picture, so
            // programme ends as the title's last picture before the advertisement started; if two
            // starts are already there at the first poll, it stays empty.
            if (starts.names.size() < 2) programme = pictureArea(p);
            return starts.names.size() >= 2 && kelvotest::stateOf(player).ad_playing;
          },
          60000))
    return notShown(title, {}, QStringLiteral("no advertisement interrupted the title"));
  QElapsedTimer t;
  t.start();
  untilPicture(p, t, programme);
  QCursor::setPos(QGuiApplication::primaryScreen()->geometry().center() + QPoint(-40, -40));  // the controls show
  pump(1500);
  // The last position the title reported before the advertisement's start: where it was
  // interrupted.
  const qint64 at = starts.shownBefore.value(1);
  shown(title,
        QStringLiteral("\"Ocean Deep\" is interrupted after %1 s of playing by an advertisement (the feed asks for one "
                       "every 12 s, twice); the bar shows the advertisement's time and no buttons.")
            .arg(at),
        QStringLiteral("interval-advertisement"));
  // The hand-back position is reported only if a third start comes within 60 s; otherwise nothing
  // is added for it.
  if (waitUntil([&] { return starts.names.size() >= 3; }, 60000)) {
    report_.figure(QStringLiteral("Interval advertisement: hand-back position"),
                   QStringLiteral("%1 s (interrupted at %2 s)").arg(starts.positions.value(2)).arg(at),
                   QStringLiteral("where the title went on after the advertisement"));
  }
}

// No rest first: the guide is already shown after the sign-in on the second headend.
void Tour::bitrateSwitch(DemoPlayer& p) {
  const QString title = QStringLiteral("Bitrate switch");
  const QString line = QStringLiteral(
                           "\"Night Race\" from a stream server held to %1 kbit/s: the 1500 kbit/s stream "
                           "cannot keep up, and after two low-bandwidth notices the player moves to the "
                           "800 kbit/s server at the same position and says so in a pop-up, \"Bandwith "
                           "low - switching to 800kbps\" (on this virtual display a pop-up over a playing "
                           "picture stays a black box).")
                           .arg(kSlowRvsKbps);
  PlayerAssembly& player = p.player();
  h264Player& viewer = kelvotest::viewerOf(player);
  if (!p.guidePage().openPage(QStringLiteral("catalogue.html")))
    return notShown(title, line, QStringLiteral("the catalogue did not open"));
  if (!p.guidePage().click(QStringLiteral("vod-abr")))
    return notShown(title, line, QStringLiteral("the item could not be clicked"));
  QtFlowDialogs& dialogs = player.dialogs();
  if (!waitUntil([&] { return dialogs.rentalOpen(); }, 20000))
    return notShown(title, line, QStringLiteral("the rental question did not open"));
  QTest::mouseClick(dialogs.rentalDialog()->ok(), Qt::LeftButton);
  QElapsedTimer t;
  t.start();
  // Compared exactly with the pop-up's label, spelling included; any other text never counts.
  const QString wanted = QStringLiteral("Bandwith low - switching to 800kbps");
  qint64 positionBefore = 0;
  bool said = false;
  const bool switched = waitUntil(
      [&] {
        // Overwritten on every poll while the 1500 stream plays, so it ends as the last position
        // seen on the slow server.
        if (viewer.currentUrl().endsWith(QLatin1String("movie_ladder_1500"))) positionBefore = viewer.currentPosition();
        popupwindow* popup = General::currentPopup();
        // Once seen, the pop-up stays counted, since it may be gone by the time the URL changes to
        // the 800 stream.
        said = said || (popup && popup->isVisible() && popup->Label1()->text() == wanted);
        return said && viewer.currentUrl().endsWith(QLatin1String("movie_ladder_800"));
      },
      150000);
  if (!switched) return notShown(title, line, QStringLiteral("no switch within 150 s"));
  // From OK on the rental question until the switch was seen, both the pop-up and the new stream.
  const qint64 ms = t.elapsed();
  pump(400);  // the message fades in
  shown(title, line, QStringLiteral("bitrate-switch"));
  report_.figure(QStringLiteral("Bitrate switch: OK to the lower server"), seconds(ms),
                 QStringLiteral("stream server held to %1 kbit/s; went on at %2 s, the slow server had reached %3 s")
                     .arg(kSlowRvsKbps)
                     .arg(viewer.startPosition())
                     .arg(positionBefore));
  // t is not restarted and the baseline is empty; the result is ignored, the call only waits for a
  // picture.
  untilPicture(p, t, {}, 30000);
  // The message goes after its seconds on screen; the viewer draws over the place it left with its
  // next pictures (the 800 kbit/s stream itself stalls now and then on the 700 kbit/s server).
  waitUntil([] { return !General::currentPopup() || !General::currentPopup()->isVisible(); }, 20000);
  const QPoint middle = QGuiApplication::primaryScreen()->geometry().center() - QPoint(60, 0);
  waitUntil(
      [&] {
        // A single pixel 60 points left of the centre is grabbed on each poll: (30, 50, 20) has 50
        // as its brightest channel, above kDark, so it counts as picture.
        const QColor c =
            QGuiApplication::primaryScreen()->grabWindow(0, middle.x(), middle.y(), 1, 1).toImage().pixelColor(0, 0);
        return std::max({c.red(), c.green(), c.blue()}) > kDark;
      },
      30000);
  pump(500);
  shown(QStringLiteral("After the switch"),
        QStringLiteral("The 800 kbit/s stream plays on from %1.").arg(PlaybackTimes::TimeString(viewer.startPosition())),
        QStringLiteral("after-switch"));
}

void Tour::download(DemoPlayer& p) {
  const QString title = QStringLiteral("Download");
  // Quiets the player and returns to the guide after the rented stream.
  rest(p);
  PlayerAssembly& player = p.player();
  GuidePanelModel& panel = player.panel();
  DownloadQueue& queue = player.downloads();
  // Created before the download starts, so the completion pop-up is recorded even if it closes
  // before the wait looks.
  kelvotest::PopupLog popups;
  if (!p.guidePage().openPage(QStringLiteral("downloads.html")))
    return notShown(title, {}, QStringLiteral("the downloads page did not open"));
  if (!p.guidePage().click(QStringLiteral("dl-concert")) ||
      !waitUntil([&] { return panel.isVisible(Button::Download); }, 20000))
    return notShown(title, {}, QStringLiteral("the title offered no download"));
  pump(600);
  shown(QStringLiteral("A title to download"),
        QStringLiteral("The downloads tab: \"Concert (download)\" is not in the movie cache yet, so the panel offers "
                       "Download."),
        QStringLiteral("download-offered"));
  // The file is read only after completion, to give the byte count for the speed.
  const QString file = player.settings().mediaPath() + QStringLiteral("movie_1.mp4");
  QElapsedTimer t;
  t.start();
  QTest::mouseClick(player.guide()->button(Button::Download), Qt::LeftButton);
  // Waits for at least 20 on the progress bar, so the shot shows a download clearly under way.
  if (!waitUntil([&] { return queue.progressBarValue() >= 20; }, 60000))
    return notShown(title, {}, QStringLiteral("the download made no progress"));
  pump(300);
  shown(title,
        QStringLiteral("Downloading over FTP into the movie cache (the headend trickles it at %1 KiB/s): the panel "
                       "shows the title and a progress bar with %2.")
            .arg(kSlowFtpKBps)
            .arg(panel.progressDetail().isEmpty() ? panel.percentText() : panel.progressDetail()),
        QStringLiteral("download-progress"));
  // Completion is known by the pop-up's exact text, which the log recorded.
  if (!waitUntil([&] { return popups.saw(QStringLiteral("Concert (download) Download Completed")); }, 120000))
    return notShown(QStringLiteral("Download completed"), {}, QStringLiteral("the download did not complete"));
  const qint64 ms = t.elapsed();
  const qint64 bytes = QFileInfo(file).size();
  report_.figure(
      QStringLiteral("Download speed"),
      QStringLiteral("%1 KiB/s").arg(ms > 0 ? double(bytes) / 1024.0 / (double(ms) / 1000.0) : 0.0, 0, 'f', 0),
      QStringLiteral("%1 bytes from Download to \"Download Completed\" (%2), the headend holding its FTP "
                     "server to %3 KiB/s so the progress can be seen; ./kelvo bench measures the engine "
                     "unthrottled")
          .arg(bytes)
          .arg(seconds(ms))
          .arg(kSlowFtpKBps));
}

void Tour::localPlayback(DemoPlayer& p) {
  const QString title = QStringLiteral("Local playback");
  const QString line = QStringLiteral(
      "The downloaded concert from the movie cache, played inside the shell by the "
      "local player.");
  PlayerAssembly& player = p.player();
  GuidePanelModel& panel = player.panel();
  // No rest here, so the guide is reloaded only if something hid it.
  if (!player.guide()->isGuideVisible()) player.window().loadStbEProgramGuide();
  // The "Video On Demand" status together with Play tells the cached title from the Download offer
  // seen before.
  if (!p.guidePage().click(QStringLiteral("dl-concert")) ||
      !waitUntil([&] { return panel.status() == QLatin1String("Video On Demand") && panel.isVisible(Button::Play); },
                 20000))
    return notShown(title, line, QStringLiteral("the cached title offered no Play"));
  pump(600);
  shown(QStringLiteral("In the movie cache"),
        QStringLiteral("The same title now reads \"Video On Demand\": Play, Delete and Add to playlist."),
        QStringLiteral("cached-title"));
  MpvMediaControl& control = player.wmpPlayer();
  QElapsedTimer t;
  t.start();
  QTest::mouseClick(player.guide()->button(Button::Play), Qt::LeftButton);
  // The local player's state is polled; the time is recorded only if it reports Playing within 20
  // s.
  const bool playing = waitUntil([&] { return control.playState() == MediaControl::PlayState::Playing; }, 20000);
  figureMs(QStringLiteral("Local playback: Play to playing"), playing ? t.elapsed() : -1,
           QStringLiteral("Play on the panel to the local player reporting playing"));
  if (!playing) return notShown(title, line, QStringLiteral("the local player did not start"));
  // The result is ignored; the shot is taken even if 2 s of playing were not reached.
  waitUntil([&] { return control.currentPosition() >= 2.0; }, 15000);
  pump(800);
  shown(title, line, QStringLiteral("local-playback"));
}

void Tour::mediaLibrary(DemoPlayer& p) {
  const QString title = QStringLiteral("Media library");
  const QString line = QStringLiteral(
      "\"Add to playlist\" on the cached concert opens the media library with the "
      "title in its playlist, and its Play, Repeat and Exit buttons.");
  // rest also stops and unloads the local player left playing by localPlayback.
  rest(p);
  PlayerAssembly& player = p.player();
  GuidePanelModel& panel = player.panel();
  if (!p.guidePage().click(QStringLiteral("dl-concert")) ||
      !waitUntil([&] { return panel.isVisible(Button::AddToPlaylist); }, 20000))
    return notShown(title, line, QStringLiteral("the cached title offered no Add to playlist"));
  QTest::mouseClick(player.guide()->button(Button::AddToPlaylist), Qt::LeftButton);
  // The library may not exist until the button is pressed, so it is checked for null before its
  // visibility.
  if (!waitUntil([&] { return player.library() && player.library()->isVisible(); }, 20000))
    return notShown(title, line, QStringLiteral("the media library did not open"));
  pump(2500);  // its page loads and lists the title
  shown(title, line, QStringLiteral("media-library"));
  // Hidden so the next step finds the guide uncovered.
  player.library()->hide();
}

void Tour::cacheManager(DemoPlayer& p) {
  const QString title = QStringLiteral("Movie cache manager");
  const QString line = QStringLiteral(
      "\"Movie cache\" in the guide: where downloaded titles are kept, the drive's "
      "size and free space, and the choice of another drive.");
  PlayerAssembly& player = p.player();
  if (!player.guide()->isGuideVisible()) player.window().loadStbEProgramGuide();
  // The button is found by its object name; without it the step reports not shown.
  auto* button = player.guide()->findChild<QPushButton*>(QStringLiteral("MLcache"));
  if (!button) return notShown(title, line, QStringLiteral("the guide has no movie cache button"));
  QTest::mouseClick(button, Qt::LeftButton);
  if (!waitUntil(
          [&] {
            // The manager may not exist until the click, and it must be done being busy so the
            // shot shows its figures filled in.
            return player.cacheManager() && player.cacheManager()->isVisible() && !player.cacheManager()->isBusy();
          },
          20000))
    return notShown(title, line, QStringLiteral("the movie cache manager did not open"));
  pump(1000);
  shown(title, line, QStringLiteral("movie-cache"));
  // Hidden so the final rest returns to an uncovered guide.
  player.cacheManager()->hide();
}
