// Signing in to the reference headend (headend/demo.conf on free ports) through the main window.
#include "shell/session/forms/mainPlayer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "devkit/MemoryPasswordStore.h"
#include "shell/session/forms/GuideForm.h"
#include "tests/shell/session/forms/HeadendProcess.h"
#include "tests/shell/session/forms/ShellHarness.h"

using kelvotest::waitUntil;

// Each test gets its own temporary directory with a reference headend already running in it, plus
// an in-memory password store; the shell is created only when the test calls startShell.
class HeadendSignInTest : public ::testing::Test {
 protected:
  // The test is skipped when the headend binary was not built, but it fails if the binary exists
  // and does not come up. In that case, error carries the headend's own output.
  void SetUp() override {
    kelvotest::guiApp();
    if (!kelvotest::HeadendProcess::available()) GTEST_SKIP() << "kelvo-headend is not built";
    QString error;
    ASSERT_TRUE(headend.start(dir, &error)) << error.toStdString();
  }
  // window points into shell, so it is cleared together with it.
  void TearDown() override { shell.reset();
    window = nullptr; }

  // This needs headend.authAddress, so it can only run after SetUp has started the headend. Every
  // status text the auth client emits is collected in splash, in order, for the checks and for the
  // failure messages.
  void startShell() {
    shell = kelvotest::startShell(dir, store, kelvotest::settingsFor(headend.authAddress, dir));
    window = &shell->window;
    QObject::connect(&shell->signIn.authClient(), &AuthClient::statusText, [this](const QString& t) { splash << t; });
  }

  void typeAndEnter(const char* provider, const char* user, const char* pass) {
    ASSERT_TRUE(kelvotest::typeAndEnter(*shell, provider, user, pass));
  }

  // dir is declared before headend, so it is destroyed after it. The headend process is therefore
  // stopped before its working directory is removed.
  QTemporaryDir dir;
  kelvotest::HeadendProcess headend;
  MemoryPasswordStore store;
  std::unique_ptr<kelvotest::SignInShell> shell;
  mainPlayer* window = nullptr;
  QStringList splash;
};

TEST_F(HeadendSignInTest, DemoSubscriberReachesTheGuideAndIsToldToUpdate) {
  startShell();
  QSignalSpy signedIn(&shell->signIn, &SignInFlow::signedIn);
  QSignalSpy notice(&shell->signIn, &SignInFlow::updateCheckDone);
  typeAndEnter("demo", "demo", "demo");
  // If sign-in stalls, the failure message lists every status seen so far, which shows how far it
  // got.
  ASSERT_TRUE(waitUntil([&] { return signedIn.size() == 1; })) << splash.join(" | ").toStdString();
  // Only the first three statuses are pinned down; any that follow are not checked.
  EXPECT_EQ(splash.mid(0, 3), QStringList({"Connecting to Server...", "Authenticating User...",
                                           "Retrieving Information from Server..."}));
  EXPECT_FALSE(shell->session.getXMLAttributes("secureComm").isEmpty());
  ASSERT_TRUE(waitUntil([&] { return window->guide()->isGuideVisible() && !window->guide()->isBusy(); }));
  EXPECT_TRUE(window->guide()->currentLocation().contains("sid=demo&playerVer="));
  EXPECT_TRUE(shell->signIn.authClient().connected());  // kept open for keep-alive notices

  // The update check reports after sign-in. HeadendProcess::start configures the headend with
  // latest = 2.0.1 and required = yes, and the notice's first argument is expected to be true.
  ASSERT_TRUE(waitUntil([&] { return notice.size() == 1; }));
  EXPECT_TRUE(notice.at(0).at(0).toBool());
  ASSERT_NE(window->versionWindow(), nullptr);
  EXPECT_TRUE(window->versionWindow()->Label1()->text().contains("The latest version is 2.0.1."));
  // The pauses let the windows paint before each screenshot.
  kelvotest::pump(1500);
  kelvotest::screenshot("headend-signed-in-with-update-notice");
  window->versionWindow()->hide();
  kelvotest::pump(500);
  kelvotest::screenshot("headend-signed-in-guide");
}

TEST_F(HeadendSignInTest, WrongPasswordReturnsToTheLoginPage) {
  startShell();
  typeAndEnter("demo", "demo", "not-the-password");
  // The refusal must first show up in the status texts. The login page then returns still holding
  // the password that was typed.
  ASSERT_TRUE(waitUntil([&] { return splash.contains("Invalid Password..."); })) << splash.join(" | ").toStdString();
  ASSERT_TRUE(waitUntil([&] { return window->loginPage()->isVisible(); }));
  EXPECT_EQ(window->loginPage()->passbox()->text(), "not-the-password");
}
