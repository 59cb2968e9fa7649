// The sign-in flow over a fake view and scripted servers: the order in which the windows come and
// go, the guide revealed only after its timer, the update notice held until the main window is up.
#include "shell/session/SignInFlow.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include "shell/session/PlayerProperties.h"
#include "shell/session/SessionData.h"
#include "shell/session/SignInView.h"
#include "tests/shell/session/FakeAuthServer.h"
#include "tests/shell/session/FakeHttpServer.h"
#include "tests/shell/session/QtTestSupport.h"

using kelvotest::waitUntil;

namespace {

// Records what the flow does to the windows, in order.
struct FakeSignInView : SignInView {
  void showSplash() override { events << "splash"; }
  // Every call updates the current text, but lines only grows when the text differs from the last
  // entry. A text set again on each animation step is therefore recorded once.
  void setSplashText(const QString& t) override {
    splash = t;
    if (lines.isEmpty() || lines.last() != t) lines << t;
  }
  QString splashText() const override { return splash; }
  void closeSplash() override { events << "close splash"; }
  void hideSplash() override { events << "hide splash"; }
  void showLoginAgain() override { events << "login again"; }
  void closeLogin() override { events << "close login"; }
  void prepareGuide() override { events << "prepare guide"; }
  void loadGuide(const QString& url) override {
    events << "load guide";
    guideUrl = url;
  }
  // The page counts as busy until a test clears this. The tests show the main window and the guide
  // only after it is cleared.
  bool guideBusy() const override { return busy; }
  void showMainWindow() override {
    events << "main window";
    // Starts the clock that revealGuide reads, so revealedAfterMs is the delay from the main
    // window to the guide.
    mainShown.start();
  }
  void revealGuide() override {
    events << "guide";
    revealedAfterMs = mainShown.elapsed();
  }
  void showUpdateNotice(const QString&, const QString& latest, const QString&) override {
    events << "notice " + latest;
  }
  QStringList events, lines;
  QString splash, guideUrl;
  bool busy = true;
  QElapsedTimer mainShown;
  // Stays -1 until revealGuide runs.
  qint64 revealedAfterMs = -1;
};

}  // namespace

// SetUp creates the application object before any test body runs.
class SignInFlowCoreTest : public ::testing::Test {
 protected:
  void SetUp() override { kelvotest::coreApp(); }
  PlayerProperties props;
  SessionData session;
  FakeSignInView view;
  // Members are built in declaration order, so props, session and view exist before the flow that
  // holds references to them.
  SignInFlow flow{props, session, view};
};

TEST_F(SignInFlowCoreTest, TheGuideLoadsHiddenAndShowsOnlyAfterItsTimer) {
  FakeHttpServer versionServer(versionDocument("yes"));
  QByteArray list = validMovieList();
  // Points the list's version URL at the local server, so the update check after sign-in reaches
  // it.
  list.replace("http://ver.example/version.xml", versionServer.url().toUtf8());
  FakeAuthServer server("RPL_ACCEPTED", {list});
  props.setAuthServerURL(server.address());
  // The fake server sends its next chunk only after the client has handled the previous one, which
  // keeps the exchange in step.
  QObject::connect(&flow.authClient(), &AuthClient::chunkHandled, &server, [&] { server.sendNext(); });
  QSignalSpy notice(&flow, &SignInFlow::updateCheckDone);

  flow.submit("demo", "alice", "secret");
  ASSERT_TRUE(waitUntil([&] { return view.events.contains("load guide"); }));
  // The guide is prepared before the login window closes, and its page is requested before any
  // main window exists.
  EXPECT_EQ(view.events, QStringList({"splash", "prepare guide", "close login", "load guide"}));
  EXPECT_TRUE(view.guideUrl.startsWith("http://guide.example/start.aspx?x=1&sid=alice&playerVer="));
  EXPECT_EQ(flow.stage(), SignInFlow::Stage::LoadingGuide);
  // While the page loads: the animation, no main window, and no update notice yet.
  ASSERT_TRUE(waitUntil([&] { return view.lines.contains("Loading..  "); }));
  EXPECT_FALSE(view.events.contains("main window"));
  EXPECT_TRUE(notice.isEmpty());

  // Clearing busy lets the flow see the finished page. The splash then closes, the main window
  // appears and, after the guide timer, the guide is revealed.
  view.busy = false;
  ASSERT_TRUE(waitUntil([&] { return view.events.contains("guide"); }));
  EXPECT_EQ(view.events.mid(4, 2), QStringList({"close splash", "main window"}));
  EXPECT_EQ(view.events.last(), "guide");
  // 20 ms of slack for timer coarseness.
  EXPECT_GE(view.revealedAfterMs, SignInFlow::kGuideDelayMs - 20);
  EXPECT_TRUE(flow.guideLoaded());
  ASSERT_TRUE(waitUntil([&] { return notice.size() == 1; }));
  EXPECT_TRUE(view.events.contains("notice 2.0.1"));
  EXPECT_EQ(view.lines.mid(0, 3),
            QStringList({"Connecting to Server...", "Authenticating User...", "Retrieving Information from Server..."}));
}

// The browser engine starts with the exchange, so the page may be ready the moment it is asked
// for; the guide still waits for the main window and its timer.
TEST_F(SignInFlowCoreTest, APageLoadedEarlyStillWaitsForTheGuideTimer) {
  // The page is ready before submit, so only the main window and the timer stand between sign-in
  // and the guide.
  FakeAuthServer server("RPL_ACCEPTED", {validMovieList()});
  props.setAuthServerURL(server.address());
  QObject::connect(&flow.authClient(), &AuthClient::chunkHandled, &server, [&] { server.sendNext(); });
  view.busy = false;

  flow.submit("demo", "alice", "secret");
  ASSERT_TRUE(waitUntil([&] { return view.events.contains("main window"); }));
  EXPECT_FALSE(view.events.contains("guide"));
  // The main window is up but the guide still waits for its timer.
  EXPECT_EQ(flow.stage(), SignInFlow::Stage::GuideDelay);
  ASSERT_TRUE(waitUntil([&] { return view.events.contains("guide"); }));
  EXPECT_EQ(view.events.last(), "guide");
  EXPECT_GE(view.revealedAfterMs, SignInFlow::kGuideDelayMs - 20);
}

TEST_F(SignInFlowCoreTest, ARefusalReturnsToTheLoginPage) {
  // The server refuses the password and has no further chunks to send.
  FakeAuthServer server("ERR_INVALID_PASS", {});
  props.setAuthServerURL(server.address());
  flow.submit("demo", "alice", "wrong");
  ASSERT_TRUE(waitUntil([&] { return view.events.contains("login again"); }));
  // On refusal the splash is hidden rather than closed, and the login page comes back. The guide
  // was prepared but never loaded.
  EXPECT_EQ(view.events, QStringList({"splash", "prepare guide", "hide splash", "login again"}));
  EXPECT_TRUE(view.lines.contains("Invalid Password..."));
  EXPECT_EQ(flow.stage(), SignInFlow::Stage::LoginPage);
  EXPECT_FALSE(flow.guideLoaded());
}
