// Ending viewers by executable name: case, this user only, and the result when nothing matched.
#include "shell/session/ProcessKiller.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/shell/session/QtTestSupport.h"

TEST(ProcessKiller, EndsProcessesWhoseExecutableEndsWithTheNameInAnyCase) {
  kelvotest::coreApp();
  QTemporaryDir dir;
  const QString exe = dir.filePath("KELVO-PLAYER1");
  ASSERT_TRUE(QFile::copy("/bin/sleep", exe));
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString bystanderExe = dir.filePath("kelvo-player");
  ASSERT_TRUE(QFile::copy("/bin/sleep", bystanderExe));
  QFile::setPermissions(bystanderExe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QProcess viewer, bystander;
  viewer.start(exe, {"60"});
  bystander.start(bystanderExe, {"60"});
  ASSERT_TRUE(viewer.waitForStarted(30000));
  ASSERT_TRUE(bystander.waitForStarted(30000));

  EXPECT_TRUE(killProcessesByName("kelvo-player1"));
  EXPECT_TRUE(viewer.waitForFinished(30000));
  EXPECT_EQ(bystander.state(), QProcess::Running);
  EXPECT_FALSE(killProcessesByName("kelvo-player1"));
  bystander.kill();
  bystander.waitForFinished(30000);
  EXPECT_FALSE(killProcessesByName(""));
}
