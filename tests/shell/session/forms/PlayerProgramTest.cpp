// The kelvo-player program itself: started with a "zelto.ini", it shows the login page on X11.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/shell/session/forms/FormsTestSupport.h"

namespace {

bool windowExists(const QString& title) {
  QProcess xwininfo;
  xwininfo.start("xwininfo", {"-root", "-tree"});
  if (!xwininfo.waitForFinished(30000)) return false;
  return xwininfo.readAllStandardOutput().contains(("\"" + title + "\"").toUtf8());
}

}  // namespace

TEST(PlayerProgram, ShowsTheLoginPageAndSurvivesBadFiles) {
  kelvotest::guiApp();
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("config/zelto"));
  QFile ini(dir.filePath("config/zelto/zelto.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  QByteArray garbage;
  for (int i = 0; i < 100000; ++i) garbage += char((i * 131) % 256);
  ini.write("ZeltoAuthServer.URL=127.0.0.1:1\r\n" + garbage);
  ini.close();
  QFile cookie(dir.filePath("config/zelto/cookie.Coo"));
  ASSERT_TRUE(cookie.open(QIODevice::WriteOnly));
  cookie.write("[MY COOKIE]\r\nUSER LOGIN=" + QByteArray(10000, 'u') + "\r\nDISTRIBUTOR=" + QByteArray(10000, 'd') + "\r\n");
  cookie.close();

  QProcess player;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
  env.insert("XDG_DATA_HOME", dir.filePath("data"));
  env.remove("QT_QPA_PLATFORM");  // the program picks xcb itself
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  player.setProcessEnvironment(env);
  QElapsedTimer since;
  since.start();
  player.start(QStringLiteral(KELVO_BIN_DIR) + "/kelvo-player", {});
  ASSERT_TRUE(player.waitForStarted(30000));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return windowExists("_Login") || player.state() == QProcess::NotRunning; }));
  ASSERT_EQ(player.state(), QProcess::Running) << player.readAllStandardError().constData();
  std::printf("kelvo-player showed its login page %lld ms after start (machine-dependent figure)\n",
              static_cast<long long>(since.elapsed()));
  player.terminate();
  EXPECT_TRUE(player.waitForFinished(30000));
}
