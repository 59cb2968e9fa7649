// The kelvo-player program itself: started with a "zelto.ini", it shows the login page on X11.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "shell/session/ShellVersion.h"
#include "tests/shell/session/forms/FormsTestSupport.h"
#include "tests/shell/session/forms/HeadendProcess.h"

namespace {

// Lists the whole X window tree and looks for the title in quotes, matching a window of any
// process. Gives false if xwininfo does not finish within 30 s.
bool windowExists(const QString& title) {
  QProcess xwininfo;
  xwininfo.start("xwininfo", {"-root", "-tree"});
  if (!xwininfo.waitForFinished(30000)) return false;
  return xwininfo.readAllStandardOutput().contains(("\"" + title + "\"").toUtf8());
}

// xdotool with arguments; its standard output, trimmed.
QString xdotool(const QStringList& args) {
  // The output is read even after a timeout, so a failed or stalled call gives an empty string.
  QProcess p;
  p.start("xdotool", args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The id of a mapped window of process pid whose title is exactly title, or empty.
QString visibleWindow(qint64 pid, const QString& title) {
  // The title is escaped and anchored, so only an exact title matches. Only the first line is kept
  // when several windows match.
  return xdotool({"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                  "^" + QRegularExpression::escape(title) + "$"})
      .section('\n', 0, 0);
}

// A private configuration: zelto.ini (and cookie.Coo) below dir/config/zelto.
QProcessEnvironment playerEnvironment(const QTemporaryDir& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("XDG_DATA_HOME", dir.filePath("data"));
  env.remove("QT_QPA_PLATFORM");  // the program picks xcb itself
  env.remove("DBUS_SESSION_BUS_ADDRESS");  // no secret store: nothing of the tester's keyring is touched
  return env;
}

}  // namespace

// --help and --version are answered at once, without a display and without starting the shell.
TEST(PlayerProgram, AnswersHelpAndVersionWithoutADisplay) {
  // The two --version cases check separate parts of one output, because each case only tests
  // containment.
  const struct {
    const char* argument;
    QString expected;
  } cases[] = {
      {"--version", "kelvo-player " + ShellVersion::text() + "\n"},
      {"--version", "License GPLv3+: GNU GPL version 3 or later"},
      {"--help", "Usage: kelvo-player"},
      {"-h", "Show the version and the licence and leave."},
  };
  for (const auto& c : cases) {
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no X or Wayland display in the environment, a zero exit proves these answers need none.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    player.setProcessEnvironment(env);
    player.start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-player", {QString::fromLatin1(c.argument)});
    ASSERT_TRUE(player.waitForFinished(30000)) << c.argument;
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit) << c.argument;
    EXPECT_EQ(player.exitCode(), 0) << c.argument;
    const QString out = QString::fromUtf8(player.readAllStandardOutput());
    EXPECT_TRUE(out.contains(c.expected)) << c.argument << ": " << out.toStdString();
  }
}

// Success means the "_Login" window appears while the process is still running, despite a garbled
// zelto.ini and an oversized cookie.
TEST(PlayerProgram, ShowsTheLoginPageAndSurvivesBadFiles) {
  kelvotest::guiApp();
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("config/zelto"));
  QFile ini(dir.filePath("config/zelto/zelto.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  QByteArray garbage;
  // Because 131 is odd, i * 131 % 256 runs through all 256 byte values: 0, 131, 6 (262 − 256), and
  // so on.
  for (int i = 0; i < 100000; ++i) garbage += char((i * 131) % 256);
  ini.write("ZeltoAuthServer.URL=127.0.0.1:1\r\n" + garbage);
  ini.close();
  QFile cookie(dir.filePath("config/zelto/cookie.Coo"));
  ASSERT_TRUE(cookie.open(QIODevice::WriteOnly));
  cookie.write("[MY COOKIE]\r\nUSER LOGIN=" + QByteArray(10000, 'u') + "\r\nDISTRIBUTOR=" + QByteArray(10000, 'd') + "\r\n");
  cookie.close();

  QProcess player;
  player.setProcessEnvironment(playerEnvironment(dir));
  QElapsedTimer since;
  since.start();
  player.start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-player", {});
  ASSERT_TRUE(player.waitForStarted(30000));
  // The wait ends on either outcome; the next assertion tells them apart and prints the program's
  // error output.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return windowExists("_Login") || player.state() == QProcess::NotRunning; }));
  ASSERT_EQ(player.state(), QProcess::Running) << player.readAllStandardError().constData();
  // The start-up time is only printed, never checked.
  std::printf("kelvo-player showed its login page %lld ms after start (machine-dependent figure)\n",
              static_cast<long long>(since.elapsed()));
  player.terminate();
  EXPECT_TRUE(player.waitForFinished(30000));
}

// The program as a subscriber uses it: typed credentials, the headend's guide, the update notice.
TEST(PlayerProgram, SignsInToTheHeadendWithTypedCredentials) {
  kelvotest::guiApp();
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool missing";
  if (!kelvotest::HeadendProcess::available()) GTEST_SKIP() << "kelvo-headend is not built";
  QTemporaryDir dir;
  kelvotest::HeadendProcess headend;
  QString error;
  ASSERT_TRUE(headend.start(dir, &error)) << error.toStdString();
  QDir().mkpath(dir.filePath("config/zelto"));
  QFile ini(dir.filePath("config/zelto/zelto.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  // The player is pointed at the headend's authentication address and at a movie path inside the
  // temporary directory.
  ini.write(("ZeltoAuthServer.URL=" + headend.authAddress + "\r\nZeltoPlayer.path=" + dir.filePath("movies") + "\r\n").toUtf8());
  ini.close();

  QProcess player;
  player.setProcessEnvironment(playerEnvironment(dir));
  player.start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-player", {});
  ASSERT_TRUE(player.waitForStarted(30000));
  QString login;
  // The assignment inside the lambda keeps the window id that ended the wait.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !(login = visibleWindow(player.processId(), "_Login")).isEmpty(); }));
  kelvotest::pump(500);
  kelvotest::screenshot("program-login-page");
  // No cookie file exists, so focus starts in the provider box. The keystrokes fill provider, user
  // and password in that order, then submit.
  xdotool({"windowfocus", "--sync", login});
  for (const QStringList& step : {QStringList{"type", "--delay", "30", "demo"}, QStringList{"key", "Tab"},
                                  QStringList{"type", "--delay", "30", "demo"}, QStringList{"key", "Tab"},
                                  QStringList{"type", "--delay", "30", "demo"}, QStringList{"key", "Return"}})
    xdotool(step);

  // The main window may take up to 60 s, since sign-in goes through the real headend.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !visibleWindow(player.processId(), "Zelto Player").isEmpty(); }, 60000))
      << player.readAllStandardError().constData();
  const QString geometry = xdotool({"getwindowgeometry", visibleWindow(player.processId(), "Zelto Player")});
  const QSize screen = QGuiApplication::primaryScreen()->size();
  // The main window's geometry must equal the primary screen's size, that is, full screen on the
  // same display.
  EXPECT_TRUE(geometry.contains(QStringLiteral("Geometry: %1x%2").arg(screen.width()).arg(screen.height()))) << geometry.toStdString();
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !visibleWindow(player.processId(), "Zelto Movie DownStream Manager").isEmpty(); }));
  kelvotest::pump(2500);  // the guide page paints and the update notice comes up
  kelvotest::screenshot("program-signed-in");
  // After sign-in, no login window of the player is mapped any more.
  EXPECT_TRUE(visibleWindow(player.processId(), "_Login").isEmpty());
  player.terminate();
  EXPECT_TRUE(player.waitForFinished(30000));
}
