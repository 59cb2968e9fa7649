// The main window outside sign-in: picture area, message endpoint, the mouse and exit.
#include "shell/session/forms/mainPlayer.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "devkit/MemoryPasswordStore.h"
#include "shell/session/forms/popupwindow.h"
#include "tests/shell/session/FakeAuthServer.h"
#include "tests/shell/session/forms/ShellHarness.h"

// Playback as the main window's mouse logic and exit see it, answered by the test.
struct FakePlayback : NoPlayback {
  bool programmePlaying() const override { return playing; }
  bool ppvConfirmationOpen() const override { return confirmationOpen; }
  void showPlaybackControls() override { ++shown; }
  void hidePlaybackControls() override { ++hidden; }
  // The tests set playing and confirmationOpen; shown and hidden count the calls that show and
  // hide the playback controls.
  bool playing = false, confirmationOpen = false;
  int shown = 0, hidden = 0;
};

// The shell starts from a settings text with an auth address, a player path and the Korean
// language, and its window is wired to the fake playback.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::guiApp();
    shell = kelvotest::startShell(dir, store,
                                   "ZeltoAuthServer.URL=auth.example\r\nZeltoPlayer.path=/zelto/\r\nZeltoplayer.language=kr\r\n");
    window = &shell->window;
    window->setPlayback(&playback);
  }
  void TearDown() override { shell.reset();
    window = nullptr; }

  QTemporaryDir dir;
  MemoryPasswordStore store;
  FakePlayback playback;
  std::unique_ptr<kelvotest::SignInShell> shell;
  mainPlayer* window = nullptr;
};

TEST_F(MainWindowTest, StartsHiddenWithTheLoginPageAndAPictureArea) {
  EXPECT_FALSE(window->isVisible());
  ASSERT_NE(window->loginPage(), nullptr);
  EXPECT_TRUE(kelvotest::waitUntil([&] { return window->loginPage()->isVisible(); }));
  EXPECT_EQ(shell->settings.authServerURL(), "auth.example");
  EXPECT_NE(window->h264Screen()->winId(), 0u);  // the viewer draws into this X11 window
  EXPECT_EQ(window->h264Screen()->palette().color(QPalette::Window), QColor(1, 2, 1));
  EXPECT_EQ(window->exitbutton()->toolTip(), "Exit player");

  QSignalSpy messages(&shell->window, &mainPlayer::viewerMessage);
  ASSERT_NE(window->messageHandle(), 0u);
  // A viewer message posted to the window's message handle comes back as a viewerMessage signal.
  // Its first argument is the message id and its second is the first parameter, here 5400.
  ASSERT_TRUE(winmsg::post(window->messageHandle(), winmsg::WM_VIEWER_DURATION, 5400, 0));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return messages.size() == 1; }));
  EXPECT_EQ(messages.at(0).at(0).toULongLong(), winmsg::WM_VIEWER_DURATION);
  EXPECT_EQ(messages.at(0).at(1).toLongLong(), 5400);
}

TEST_F(MainWindowTest, ExitWaitsForAnOpenConfirmationButClosesTheConnection) {
  // The server is made silent, and the client is awaited until it sits in Authenticating, so the
  // exit below arrives in the middle of sign-in.
  FakeAuthServer server("", {});
  server.setSilent(true);
  shell->settings.setAuthServerURL(server.address());
  emit shell->window.loginSubmitted("demo", "alice", "pw");
  ASSERT_TRUE(kelvotest::waitUntil([&] { return shell->signIn.authClient().state() == AuthClient::State::Authenticating; }));

  QSignalSpy exited(&shell->window, &mainPlayer::exited);
  playback.confirmationOpen = true;
  // While a confirmation is open, ExitPlayer only records the wish to exit and closes the auth
  // connection. It emits no exited signal, and the login page stays up.
  window->ExitPlayer();
  EXPECT_TRUE(window->trying_to_exit);
  EXPECT_EQ(exited.size(), 0);
  EXPECT_TRUE(window->loginPage()->isVisible());
  ASSERT_TRUE(kelvotest::waitUntil([&] { return server.clientClosed(); }));

  playback.confirmationOpen = false;
  // Once the confirmation is gone, a second call does exit: exited fires and the login page is
  // hidden.
  window->ExitPlayer();
  EXPECT_EQ(exited.size(), 1);
  EXPECT_FALSE(window->loginPage()->isVisible());
}

TEST_F(MainWindowTest, ControlsFollowTheMouseWhileAStreamPlays) {
  playback.playing = true;
  // These are references, so the waits below see the live counts.
  const int& shown = playback.shown;
  const int& hidden = playback.hidden;
  const QPoint start(400, 400);
  QCursor::setPos(start);
  kelvotest::pump(800);  // tracking starts at the first tick

  QCursor::setPos(start + QPoint(3, 0));
  kelvotest::pump(800);
  // A 3 px move stays below the threshold that shows the controls; the 9 px move that follows is
  // enough.
  EXPECT_EQ(shown, 0);

  QCursor::setPos(start + QPoint(9, 0));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return shown == 1; }));
  QElapsedTimer since;
  since.start();
  const int hiddenBefore = hidden;
  // Hiding comes no sooner than 9 s after the controls were shown, and the exit button goes with
  // them.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return hidden > hiddenBefore; }, 30000));
  EXPECT_GE(since.elapsed(), 9000);
  EXPECT_FALSE(window->exitbutton()->isVisibleTo(window));
}
