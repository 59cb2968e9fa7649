// The viewer child on QProcess: started with its arguments, ended on request, killed when it will
// not end, and noticed when it cannot start or exits by itself.
#include "shell/guide/QProcessViewer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "tests/shell/session/QtTestSupport.h"

using kelvotest::waitUntil;

class QProcessViewerTest : public ::testing::Test {
 protected:
  // Pointing the log variable at this test's own temporary directory gives every test a fresh,
  // empty log, and `loggedArguments()` reads that file back.
  void SetUp() override {
    kelvotest::coreApp();
    qputenv("FAKE_VIEWER_LOG", log.toUtf8());
  }
  // The environment is shared by the whole process, so these switches are cleared after each test.
  // Otherwise one test's stubborn or self-exiting viewer would carry over into the next. The log
  // variable needs no clearing because `SetUp` overwrites it.
  void TearDown() override {
    qunsetenv("FAKE_VIEWER_STUBBORN");
    qunsetenv("FAKE_VIEWER_EXIT");
  }
  // Returns an empty list while the file does not exist yet, so `waitUntil` can keep polling until
  // the child has written. `SkipEmptyParts` drops the empty entry after the final newline.
  QStringList loggedArguments() const {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  QTemporaryDir dir;
  // `log` is built from `dir`, which works only because members are initialised in declaration
  // order and `dir` is declared first.
  const QString log = dir.filePath("args");
  const QString program = QStringLiteral(KELVO_TEST_DATA "/guide/fake-viewer");
  QProcessViewer viewer;
  // The first argument of `ended` is a bool: true after `stop()`, false when the child exits by
  // itself.
  QSignalSpy ended{&viewer, &ViewerProcess::ended};
  QSignalSpy failed{&viewer, &ViewerProcess::failedToStart};
};

TEST_F(QProcessViewerTest, StartsWithItsArgumentsAndEndsOnRequest) {
  // The third argument contains a space and must still arrive as a single argument.
  viewer.start(program, {"4242", "77", "rvs://h/a b", "30"});
  EXPECT_TRUE(viewer.isRunning());
  ASSERT_TRUE(waitUntil([&] { return loggedArguments().size() == 4; }));
  EXPECT_EQ(loggedArguments(), QStringList({"4242", "77", "rvs://h/a b", "30"}));
  viewer.stop();
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
  EXPECT_TRUE(ended.at(0).at(0).toBool());
  EXPECT_FALSE(viewer.isRunning());
  EXPECT_EQ(failed.size(), 0);
}

TEST_F(QProcessViewerTest, AViewerThatIgnoresTheRequestIsKilledAfterTheGrace) {
  qputenv("FAKE_VIEWER_STUBBORN", "1");
  viewer.start(program, {"1", "2", "rvs://h/a"});
  // Waiting for the log proves the child is up before `stop()`, so the measured time covers only
  // the grace period.
  ASSERT_TRUE(waitUntil([&] { return !loggedArguments().isEmpty(); }));
  QElapsedTimer t;
  t.start();
  viewer.stop();
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
  // The 100 ms of slack allows for timer granularity; the kill must not come noticeably before
  // `kGraceMs`.
  EXPECT_GE(t.elapsed(), QProcessViewer::kGraceMs - 100);
  EXPECT_TRUE(ended.at(0).at(0).toBool());
}

TEST_F(QProcessViewerTest, ExitingByItselfAndFailingToStartAreReported) {
  qputenv("FAKE_VIEWER_EXIT", "0");
  viewer.start(program, {"1", "2", "rvs://h/a"});
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
  EXPECT_FALSE(ended.at(0).at(0).toBool());

  // The same viewer object is reused. A missing program is reported through `failedToStart` only,
  // so `ended` keeps its single earlier entry.
  viewer.start(dir.filePath("no-such-viewer"), {"1", "2", "rvs://h/a"});
  ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }));
  EXPECT_FALSE(viewer.isRunning());
  EXPECT_EQ(ended.size(), 1);
}
