// Signing in to the reference headend (headend/demo.conf on free ports) through the main window.
#include "shell/session/forms/mainPlayer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "shell/session/forms/GuideForm.h"
#include "tests/shell/session/MemoryPasswordStore.h"
#include "tests/shell/session/forms/ShellHarness.h"

using kelvotest::waitUntil;

namespace {

// The demo provider on ports the system picks, without streaming or FTP, announcing version 2.0.1 as required.
QByteArray demoConfig(const QString& media) {
  QFile f(QStringLiteral(KELVO_SOURCE_DIR) + "/headend/demo.conf");
  if (!f.open(QIODevice::ReadOnly)) return {};
  QString text = QString::fromUtf8(f.readAll());
  text.replace(QRegularExpression("(?m)^auth_port = .*$"), "auth_port = 0");
  text.replace(QRegularExpression("(?m)^http_port = .*$"), "http_port = 0");
  text.replace(QRegularExpression("(?m)^media = .*$"), "media = " + media);
  text.replace(QRegularExpression("(?m)^\\[rvs\\]$"), "[rvs]\nstart = no");
  text.replace(QRegularExpression("(?m)^\\[ftp\\]$"), "[ftp]\nstart = no");
  text.replace(QRegularExpression("(?m)^latest = .*$"), "latest = 2.0.1");
  text.replace(QRegularExpression("(?m)^required = .*$"), "required = yes");
  return text.toUtf8();
}

}  // namespace

class HeadendSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::guiApp();
    const QString exe = QStringLiteral(KELVO_BIN_DIR) + "/kelvo-headend";
    if (!QFile::exists(exe)) GTEST_SKIP() << "kelvo-headend is not built";
    QDir().mkpath(dir.filePath("media"));
    const QByteArray config = demoConfig(dir.filePath("media"));
    ASSERT_FALSE(config.isEmpty());
    QFile c(dir.filePath("demo.conf"));
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    c.write(config);
    c.close();
    headend.setProcessChannelMode(QProcess::MergedChannels);
    headend.start(exe, {"--config", dir.filePath("demo.conf"), "--database", dir.filePath("demo.db")});
    ASSERT_TRUE(headend.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([&] {
      output += headend.readAll();
      return output.contains("kelvo-headend: ready") || headend.state() == QProcess::NotRunning;
    })) << output.constData();
    const auto m = QRegularExpression("authentication server on ([0-9.]+):(\\d+)").match(QString::fromUtf8(output));
    ASSERT_TRUE(m.hasMatch()) << output.constData();
    authAddress = m.captured(1) + ":" + m.captured(2);
  }
  void TearDown() override {
    window.reset();
    if (headend.state() != QProcess::NotRunning) {
      headend.terminate();
      if (!headend.waitForFinished(30000)) headend.kill();
    }
  }

  void startShell() {
    window = kelvotest::startShell(dir, store, kelvotest::settingsFor(authAddress, dir));
    QObject::connect(&window->authClient(), &AuthClient::statusText, [this](const QString& t) { splash << t; });
  }

  void typeAndEnter(const char* provider, const char* user, const char* pass) {
    ASSERT_TRUE(kelvotest::typeAndEnter(*window, provider, user, pass));
  }

  QTemporaryDir dir;
  QProcess headend;
  QByteArray output;
  QString authAddress;
  MemoryPasswordStore store;
  std::unique_ptr<mainPlayer> window;
  QStringList splash;
};

TEST_F(HeadendSignInTest, DemoSubscriberReachesTheGuideAndIsToldToUpdate) {
  startShell();
  QSignalSpy signedIn(window.get(), &mainPlayer::signedIn);
  QSignalSpy notice(window.get(), &mainPlayer::updateCheckDone);
  typeAndEnter("demo", "demo", "demo");
  ASSERT_TRUE(waitUntil([&] { return signedIn.size() == 1; })) << splash.join(" | ").toStdString();
  EXPECT_EQ(splash.mid(0, 3), QStringList({"Connecting to Server...", "Authenticating User...",
                                           "Retrieving Information from Server..."}));
  EXPECT_FALSE(window->getXMLAttributes("secureComm").isEmpty());
  ASSERT_TRUE(waitUntil([&] { return window->guide()->isGuideVisible() && !window->guide()->isBusy(); }));
  EXPECT_TRUE(window->guide()->currentLocation().contains("sid=demo&playerVer="));
  EXPECT_TRUE(window->authClient().connected());  // kept open for keep-alive notices

  ASSERT_TRUE(waitUntil([&] { return notice.size() == 1; }));
  EXPECT_TRUE(notice.at(0).at(0).toBool());
  ASSERT_NE(window->versionWindow(), nullptr);
  EXPECT_TRUE(window->versionWindow()->Label1()->text().contains("The latest version is 2.0.1."));
  kelvotest::pump(1500);
  kelvotest::screenshot("headend-signed-in-with-update-notice");
  window->versionWindow()->hide();
  kelvotest::pump(500);
  kelvotest::screenshot("headend-signed-in-guide");
}

TEST_F(HeadendSignInTest, WrongPasswordReturnsToTheLoginPage) {
  startShell();
  typeAndEnter("demo", "demo", "not-the-password");
  ASSERT_TRUE(waitUntil([&] { return splash.contains("Invalid Password..."); })) << splash.join(" | ").toStdString();
  ASSERT_TRUE(waitUntil([&] { return window->loginPage()->isVisible(); }));
  EXPECT_EQ(window->loginPage()->passbox()->text(), "not-the-password");
}
