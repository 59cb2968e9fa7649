// The whole sign-in through the main window against scripted servers: splash lines, guide, refusals, notice.
#include "shell/session/forms/mainPlayer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "devkit/MemoryPasswordStore.h"
#include "shell/session/ShellVersion.h"
#include "shell/session/forms/GuideForm.h"
#include "tests/shell/session/FakeAuthServer.h"
#include "tests/shell/session/FakeHttpServer.h"
#include "tests/shell/session/forms/ShellHarness.h"

using kelvotest::waitUntil;

// Each test gets a fresh fixture, so the temporary directory, the settings file, the cookie file
// and the in-memory password store belong to that test alone.
class SignInFlowTest : public ::testing::Test {
 protected:
  void SetUp() override { kelvotest::guiApp(); }
  // The shell goes before the fixture's other members, and window is cleared so the follow timer's
  // check fails instead of reaching a deleted window.
  void TearDown() override { shell.reset();
    window = nullptr; }

  // Starts the shell with a "zelto.ini" that names the server and follows the splash line.
  void startShell(const QString& server) {
    // The ini is written into dir before the shell is built, then loaded and the login page shown;
    // window points into the shell and is valid only while shell holds it.
    shell = kelvotest::startShell(dir, store, kelvotest::settingsFor(server, dir));
    window = &shell->window;
    // Status texts from the auth client are recorded the moment they are emitted, so a line that
    // lasts less than one 10 ms poll is still caught.
    QObject::connect(&shell->signIn.authClient(), &AuthClient::statusText, [this](const QString& t) { splash << t; });
    // The timer also samples the splash's shown text every 10 ms and appends it only when it
    // differs from the last entry, so a line reported by both the signal and the poll is listed
    // once.
    QObject::connect(&follow, &QTimer::timeout, [this] {
      if (window && window->splash() && window->splash()->isVisible()) {
        const QString t = window->splash()->statusText();
        if (splash.isEmpty() || splash.last() != t) splash << t;
        // The splash screenshot is taken once, at the second loading step; splashShot stays false
        // while screenshot returns an empty path, so a failed shot is tried again on the next
        // tick.
        if (t == "Loading..  " && !splashShot) splashShot = !kelvotest::screenshot("splash-loading", window->splash()).isEmpty();
      }
    });
    follow.start(10);
  }

  // The ASSERT needs a void function, hence this wrapper; a failed assertion returns only from
  // this helper, and the calling test goes on.
  void typeAndEnter(const char* provider, const char* user, const char* pass) {
    ASSERT_TRUE(kelvotest::typeAndEnter(*shell, provider, user, pass));
  }

  // dir is declared before shell, so it outlives the shell that writes into it.
  QTemporaryDir dir;
  MemoryPasswordStore store;
  std::unique_ptr<kelvotest::SignInShell> shell;
  mainPlayer* window = nullptr;
  // Every distinct splash line in the order seen, fed by both the signal and the poll.
  QStringList splash;
  QTimer follow;
  bool splashShot = false;
};

TEST_F(SignInFlowTest, SignsInShowsTheGuideAndTheUpdateNotice) {
  FakeHttpServer guidePage("<html><body style='background:#203060;color:white'><h1>Guide of demo</h1></body></html>",
                           true, 2600, "text/html");
  FakeHttpServer versionServer(versionDocument("yes", "yes"));
  QByteArray list = validMovieList();
  // The movie list's guide and version addresses are pointed at the local servers, so the whole
  // sign-in runs on this machine.
  list.replace("http://guide.example/start.aspx?x=1", guidePage.url("/start.html?provider=demo").toUtf8());
  list.replace("http://ver.example/version.xml", versionServer.url().toUtf8());
  // The list goes out in two chunks, its first 40 bytes and then the rest; the second is sent only
  // after the client reports the first handled (the connection below), pacing the server by the
  // client's progress.
  FakeAuthServer server("RPL_ACCEPTED", {list.left(40), list.mid(40)});
  startShell(server.address());
  QObject::connect(&shell->signIn.authClient(), &AuthClient::chunkHandled, &server, [&] { server.sendNext(); });
  // The spies exist before anything is typed, so signals raised during the exchange are counted.
  QSignalSpy signedIn(&shell->signIn, &SignInFlow::signedIn);
  QSignalSpy notice(&shell->signIn, &SignInFlow::updateCheckDone);

  typeAndEnter("demo", "alice", "secret");
  ASSERT_TRUE(waitUntil([&] { return signedIn.size() == 1; }));
  // The first line the server received carries provider, user and password, in the order the login
  // fields were filled.
  EXPECT_EQ(server.lines.value(0), "USER demo alice secret");
  const QStringList expected{"Connecting to Server...", "Authenticating User...",
                             "Retrieving Information from Server...", "Loading.   ", "Loading..  "};
  // Only the first five splash entries are compared; any later lines are not checked.
  EXPECT_EQ(splash.mid(0, expected.size()), expected);
  EXPECT_EQ(window->loginPage(), nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->geometry(), QGuiApplication::primaryScreen()->geometry());
  ASSERT_TRUE(waitUntil([&] { return window->guide()->isGuideVisible() && !window->guide()->isBusy(); }));
  // The guide's address is the list's one with the user as sid and the shell's major and minor
  // version appended.
  EXPECT_TRUE(window->guide()->currentLocation().contains(
      QStringLiteral("/start.html?provider=demo&sid=alice&playerVer=%1.%2").arg(ShellVersion::kMajor).arg(ShellVersion::kMinor)));
  EXPECT_TRUE(shell->signIn.guideLoaded());

  // The version check ends after sign-in; here the signal's first argument must be true and a
  // notice window must exist.
  ASSERT_TRUE(waitUntil([&] { return notice.size() == 1; }));
  EXPECT_TRUE(notice.at(0).at(0).toBool());
  // The shell's version text is sent as the raw query string of the version request.
  EXPECT_EQ(versionServer.requestLine(), "GET /version.xml?" + ShellVersion::text().toUtf8() + " HTTP/1.1");
  ASSERT_NE(window->versionWindow(), nullptr);
  EXPECT_EQ(window->versionWindow()->Label1()->text(),
            "The current version of the player is " + ShellVersion::text() +
                "  The latest version is 2.0.1.  Please go to http://www.zelto.example/player to update your player.");
  kelvotest::pump(800);
  kelvotest::screenshot("fake-server-signed-in-with-notice");

  QSignalSpy exited(&shell->window, &mainPlayer::exited);
  // OK on the notice ends the session: exited is emitted once, and the auth connection must close,
  // checked at once and then waited for.
  QTest::mouseClick(window->versionWindow()->ok_button(), Qt::LeftButton);
  EXPECT_EQ(exited.size(), 1);
  EXPECT_TRUE(server.clientClosed() || waitUntil([&] { return server.clientClosed(); }));
}

// The browser engine starts while the exchange runs, so the page is there at once; the guide still
// appears only when its timer says so, never at the moment its page is ready.
TEST_F(SignInFlowTest, TheGuideWaitsForItsTimerThoughItsPageLoadedEarly) {
  FakeHttpServer guidePage("<html><body style='background:#203060'><h1>Guide</h1></body></html>", true, 0, "text/html");
  QByteArray list = validMovieList();
  list.replace("http://guide.example/start.aspx?x=1", guidePage.url("/start.html").toUtf8());
  FakeAuthServer server("RPL_ACCEPTED", {list});
  startShell(server.address());
  QObject::connect(&shell->signIn.authClient(), &AuthClient::chunkHandled, &server, [&] { server.sendNext(); });
  // Times are measured from the signedIn signal, when the main window appears.
  QElapsedTimer sinceMainWindow;
  QObject::connect(&shell->signIn, &SignInFlow::signedIn, [&] { sinceMainWindow.start(); });
  qint64 pageReadyAt = -1, visibleAt = -1;
  QTimer watch;
  // Every 5 ms the watch notes the first moment the guide is no longer busy and the first moment
  // it is visible; each stays -1 until then.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!sinceMainWindow.isValid()) return;
    GuideForm* guide = window->guide();
    if (pageReadyAt < 0 && guide && !guide->isBusy()) pageReadyAt = sinceMainWindow.elapsed();
    if (visibleAt < 0 && guide && guide->isGuideVisible()) visibleAt = sinceMainWindow.elapsed();
  });
  watch.start(5);

  typeAndEnter("demo", "alice", "secret");
  ASSERT_TRUE(waitUntil([&] { return visibleAt >= 0; }));
  EXPECT_GE(pageReadyAt, 0);
  EXPECT_LT(pageReadyAt, visibleAt);
  // Visible no earlier than the guide delay, less 20 ms for timer granularity.
  EXPECT_GE(visibleAt, SignInFlow::kGuideDelayMs - 20);
  EXPECT_TRUE(window->guide()->currentLocation().contains("/start.html"));
}

// The main window and the guide timer wait for the loading browser only: the visible browser
// follows it while the guide is still hidden, so a slow second load costs the subscriber nothing.
TEST_F(SignInFlowTest, TheMainWindowComesOnceTheLoadingBrowserHasThePageNotTheVisibleOne) {
  FakeHttpServer guidePage("<html><body style='background:#203060'><h1>Guide</h1></body></html>", true, 0, "text/html");
  // Answers after the first are held, so the first load is quick and the later one slow.
  guidePage.holdLaterAnswers(1500);
  QByteArray list = validMovieList();
  list.replace("http://guide.example/start.aspx?x=1", guidePage.url("/start.html").toUtf8());
  FakeAuthServer server("RPL_ACCEPTED", {list});
  startShell(server.address());
  QObject::connect(&shell->signIn.authClient(), &AuthClient::chunkHandled, &server, [&] { server.sendNext(); });
  bool followingAtMainWindow = false;
  QObject::connect(&shell->signIn, &SignInFlow::signedIn, [&] {
    // Read at the moment signedIn fires: the loading browser is done while the guide is still
    // busy, so the visible browser is still following it.
    followingAtMainWindow = window->guide() && !window->guide()->isLoading() && window->guide()->isBusy();
  });
  QSignalSpy signedIn(&shell->signIn, &SignInFlow::signedIn);

  typeAndEnter("demo", "alice", "secret");
  ASSERT_TRUE(waitUntil([&] { return signedIn.size() == 1; }));
  EXPECT_TRUE(followingAtMainWindow);
  ASSERT_TRUE(waitUntil([&] { return window->guide()->isGuideVisible() && !window->guide()->isBusy(); }));
  // At least two requests reach the guide server: the fast one and the held one.
  EXPECT_GE(guidePage.requests().size(), 2);
  EXPECT_TRUE(window->guide()->currentLocation().contains("/start.html"));
}

TEST_F(SignInFlowTest, RefusalsReturnToTheLoginPageWithTheFieldsKept) {
  QByteArray noGuide = validMovieList();
  // With the guide attribute removed, the server accepts the user but the list has no guide, which
  // the shell must report as error code 14.
  noGuide.replace(" epgGuide=\"http://guide.example/start.aspx?x=1\"", "");
  struct Case {
    QByteArray reply;
    QByteArrayList list;
    const char* text;
  } cases[] = {
      {"ERR_INVALID_PASS", {}, "Invalid Password..."},
      {"RPL_ACCEPTED", {noGuide}, "Error Code 14"},
  };
  // Each case starts clean: no splash lines, no cookie file, no stored passwords, and a new server
  // and shell.
  for (const auto& c : cases) {
    splash.clear();
    QFile::remove(dir.filePath("cookie.Coo"));
    store.entries.clear();
    FakeAuthServer server(c.reply, c.list);
    startShell(server.address());
    QObject::connect(&shell->signIn.authClient(), &AuthClient::chunkHandled, &server, [&] { server.sendNext(); });
    typeAndEnter("demo", "alice", "wrong");
    // The refusal text must reach the splash; the case's text is printed if it never does.
    ASSERT_TRUE(waitUntil([&] { return splash.contains(c.text); })) << c.text;
    QElapsedTimer since;
    since.start();
    // Right after the message the login page is still hidden; it must come back no sooner than
    // 1700 ms later.
    EXPECT_FALSE(window->loginPage()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return window->loginPage()->isVisible(); }));
    EXPECT_GE(since.elapsed(), 1700) << c.text;
    EXPECT_FALSE(window->splash()->isVisible());
    EXPECT_EQ(window->loginPage()->distributorBox()->text(), "demo");
    EXPECT_EQ(window->loginPage()->userbox()->text(), "alice");
    EXPECT_EQ(window->loginPage()->passbox()->text(), "wrong");
    // The main window stays hidden, since sign-in never succeeded.
    EXPECT_FALSE(window->isVisible());
    // The follow timer's connections are dropped before the shell goes, so the next startShell
    // does not stack a second lambda on the same timer.
    follow.disconnect();
    shell.reset();
    window = nullptr;
  }
}
