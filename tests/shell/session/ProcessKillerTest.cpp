// Ending viewers by executable name: case, this user only, and the result when nothing matched.
#include "shell/session/ProcessKiller.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

#include "tests/shell/session/QtTestSupport.h"

// The viewer's copy has an upper-case name while the search name is lower case, so this checks
// case-blind matching. The bystander's name only starts with the search name, so the match must be
// on the end of the name and the bystander must survive.
TEST(ProcessKiller, EndsProcessesWhoseExecutableEndsWithTheNameInAnyCase) {
  kelvotest::coreApp();
  QTemporaryDir dir;
  // A name of this test run only: the real viewer's name would end viewers of tests running beside us.
  const QString name = QStringLiteral("kelvo-test-viewer%1").arg(QCoreApplication::applicationPid());
  const QString exe = dir.filePath(name.toUpper());
  ASSERT_TRUE(QFile::copy("/bin/sleep", exe));
  // Owner-only read, write and execute, so QProcess can start the copy.
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString bystanderExe = dir.filePath(name + "-not");
  ASSERT_TRUE(QFile::copy("/bin/sleep", bystanderExe));
  QFile::setPermissions(bystanderExe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QProcess viewer, bystander;
  viewer.start(exe, {"60"});
  bystander.start(bystanderExe, {"60"});
  ASSERT_TRUE(viewer.waitForStarted(30000));
  ASSERT_TRUE(bystander.waitForStarted(30000));

  // The call returns true when at least one process was ended.
  EXPECT_TRUE(killProcessesByName(name));
  EXPECT_TRUE(viewer.waitForFinished(30000));
  EXPECT_EQ(bystander.state(), QProcess::Running);
  // Nothing matching is left running, so the second call returns false. The empty name below
  // returns false as well.
  EXPECT_FALSE(killProcessesByName(name));
  bystander.kill();
  bystander.waitForFinished(30000);
  EXPECT_FALSE(killProcessesByName(""));
}

TEST(ProcessKiller, LeavesOtherUsersProcessesAlone) {
  kelvotest::coreApp();
  // Running a process as another user needs both root and setpriv. Without either, the test is
  // skipped, not failed.
  if (getuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty())
    GTEST_SKIP() << "needs root and setpriv to start a process as another user";
  QTemporaryDir dir;
  // Group and others get read and execute on the folder, so the other user can reach the copy
  // inside it.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                        QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
  const QString name = QStringLiteral("kelvo-test-other%1").arg(QCoreApplication::applicationPid());
  const QString exe = dir.filePath(name);
  ASSERT_TRUE(QFile::copy("/bin/sleep", exe));
  QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);

  QProcess other;
  // setpriv switches the real and effective user and group to 65534 and clears the extra groups
  // before it runs the copy.
  other.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", exe, "60"});
  ASSERT_TRUE(other.waitForStarted(30000));
  // Wait until the child has become the other user's program.
  ASSERT_TRUE(kelvotest::waitUntil([&] {
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(other.processId())).symLinkTarget() == exe;
  }));
  // The name matches but the process belongs to another user, so nothing is ended and the call
  // returns false.
  EXPECT_FALSE(killProcessesByName(name));
  EXPECT_EQ(other.state(), QProcess::Running);
  other.kill();
  other.waitForFinished(30000);
}
