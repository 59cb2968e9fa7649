// The viewer child on QProcess: started with its arguments, ended on request, killed when it will
// not end, and noticed when it cannot start or exits by itself; the spare standing by takes the
// next start only when it is alive and was started for the same program and environment.
#include "shell/playback/WarmViewerSpawner.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <functional>

#include "tests/shell/session/QtTestSupport.h"
#include "winmsg/ViewerContract.h"

using kelvotest::waitUntil;

namespace {
// The process has ended (a zombie not yet collected counts), read from /proc without handling
// any event: QProcess has not heard of it yet.
bool ended(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}
bool gone(qint64 pid) { return ended(pid); }
}  // namespace

class WarmViewerSpawnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    qputenv("FAKE_VIEWER_LOG", log.toUtf8());
  }
  void TearDown() override {
    qunsetenv("FAKE_VIEWER_STUBBORN");
    qunsetenv("FAKE_VIEWER_EXIT");
  }
  QStringList loggedArguments() const {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  QTemporaryDir dir;
  const QString log = dir.filePath("args");
  const QString program = QStringLiteral(KELVO_TEST_DATA "/guide/fake-viewer");
  WarmViewerSpawner viewer;
  QSignalSpy ended{&viewer, &ViewerSpawner::ended};
  QSignalSpy failed{&viewer, &ViewerSpawner::failedToStart};
};

TEST_F(WarmViewerSpawnerTest, StartsWithItsArgumentsAndEndsOnRequest) {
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

TEST_F(WarmViewerSpawnerTest, AViewerThatIgnoresTheRequestIsKilledAfterTheGrace) {
  qputenv("FAKE_VIEWER_STUBBORN", "1");
  viewer.start(program, {"1", "2", "rvs://h/a"});
  ASSERT_TRUE(waitUntil([&] { return !loggedArguments().isEmpty(); }));
  QElapsedTimer t;
  t.start();
  viewer.stop();
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
  EXPECT_GE(t.elapsed(), WarmViewerSpawner::kGraceMs - 100);
  EXPECT_TRUE(ended.at(0).at(0).toBool());
}

TEST_F(WarmViewerSpawnerTest, ExitingByItselfAndFailingToStartAreReported) {
  qputenv("FAKE_VIEWER_EXIT", "0");
  viewer.start(program, {"1", "2", "rvs://h/a"});
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
  EXPECT_FALSE(ended.at(0).at(0).toBool());

  viewer.start(dir.filePath("no-such-viewer"), {"1", "2", "rvs://h/a"});
  ASSERT_TRUE(waitUntil([&] { return failed.size() == 1; }));
  EXPECT_FALSE(viewer.isRunning());
  EXPECT_EQ(ended.size(), 1);
}

// A viewer that has started brings a spare, which the next start takes: the same process, given
// its arguments. Setting a variable to the value it has keeps the spare.
TEST_F(WarmViewerSpawnerTest, TheNextStartTakesTheSpare) {
  viewer.setEnvironmentValue(winmsg::kRecordingFolderVariable, "/rec");
  viewer.start(program, {"1", "2", "rvs://h/first"});
  ASSERT_TRUE(waitUntil([&] { return viewer.spareProcessId() > 0 && loggedArguments().size() == 3; }));
  const qint64 spare = viewer.spareProcessId();
  EXPECT_NE(spare, viewer.processId()) << "a spare is not the viewer";
  viewer.stop();
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
  QFile::remove(log);

  viewer.setEnvironmentValue(winmsg::kRecordingFolderVariable, "/rec");
  viewer.start(program, {"4242", "77", "rvs://h/a b", "30"});
  EXPECT_TRUE(viewer.isRunning());
  EXPECT_EQ(viewer.processId(), spare);
  EXPECT_NE(viewer.spareProcessId(), spare);
  ASSERT_TRUE(waitUntil([&] { return loggedArguments().size() == 4; }));
  EXPECT_EQ(loggedArguments(), QStringList({"4242", "77", "rvs://h/a b", "30"}));
  // The viewer it became is ended as any other, and a new spare comes after it.
  viewer.stop();
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 2; }));
  EXPECT_TRUE(ended.at(1).at(0).toBool());
  EXPECT_TRUE(waitUntil([&] { return gone(spare); }));
  EXPECT_TRUE(waitUntil([&] { return viewer.spareProcessId() > 0; }));
  EXPECT_EQ(failed.size(), 0);
}

// Before anything plays: the first start finds a spare with the environment the starts will have.
TEST_F(WarmViewerSpawnerTest, StandingByBeforeTheFirstStartGivesThatStartASpare) {
  viewer.setEnvironmentValue(winmsg::kRecordingFolderVariable, "/rec");
  viewer.standBy(program);
  viewer.standBy(program);  // asked again (a second sign-in): still one spare
  ASSERT_TRUE(waitUntil([&] { return viewer.spareProcessId() > 0; }));
  const qint64 spare = viewer.spareProcessId();
  EXPECT_FALSE(viewer.isRunning());
  EXPECT_EQ(viewer.processId(), 0);

  viewer.setEnvironmentValue(winmsg::kRecordingFolderVariable, "/rec");
  viewer.start(program, {"1", "2", "rvs://h/first"});
  EXPECT_EQ(viewer.processId(), spare);
  ASSERT_TRUE(waitUntil([&] { return loggedArguments().size() == 3; }));
  viewer.stop();
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
  EXPECT_EQ(failed.size(), 0);
}

struct ColdCase {
  const char* name;
  // Done once the first viewer has ended and before the second start; may name another program.
  std::function<void(WarmViewerSpawner&, qint64 spare, QString& program)> before;
  QStringList arguments{"5", "6", "rvs://h/second"};
};

void PrintTo(const ColdCase& c, std::ostream* os) { *os << c.name; }

class WarmViewerSpawnerColdTest : public WarmViewerSpawnerTest, public ::testing::WithParamInterface<ColdCase> {};

// Where the spare cannot be the next viewer, the start is cold as ever and the spare is gone.
TEST_P(WarmViewerSpawnerColdTest, StartsColdAndTheSpareGoes) {
  viewer.start(program, {"1", "2", "rvs://h/first"});
  ASSERT_TRUE(waitUntil([&] { return viewer.spareProcessId() > 0; }));
  const qint64 spare = viewer.spareProcessId();
  viewer.stop();
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
  QFile::remove(log);

  QString second = program;
  GetParam().before(viewer, spare, second);
  viewer.start(second, GetParam().arguments);
  EXPECT_NE(viewer.processId(), spare);
  // As the fake viewer logs them: one a line, empty lines left out.
  const QStringList logged = GetParam().arguments.join(u'\n').split(u'\n', Qt::SkipEmptyParts);
  ASSERT_TRUE(waitUntil([&] { return loggedArguments() == logged; }));
  EXPECT_TRUE(waitUntil([&] { return gone(spare); })) << "the unused spare lives on";
  viewer.stop();
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 2; }));
  EXPECT_TRUE(ended.at(1).at(0).toBool());
  EXPECT_EQ(failed.size(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Spares, WarmViewerSpawnerColdTest,
    ::testing::Values(
        ColdCase{"EnvironmentChanged",
                 [](WarmViewerSpawner& v, qint64, QString&) { v.setEnvironmentValue(winmsg::kRecordingFolderVariable, "/other"); }},
        ColdCase{"SpareKilledJustBefore",
                 [](WarmViewerSpawner&, qint64 spare, QString&) {
                   ::kill(pid_t(spare), SIGKILL);
                   for (int i = 0; i < 3000 && !ended(spare); ++i) ::usleep(1000);
                 }},
        ColdCase{"SpareDiedEarlier",
                 [](WarmViewerSpawner& v, qint64 spare, QString&) {
                   ::kill(pid_t(spare), SIGKILL);
                   ASSERT_TRUE(waitUntil([&] { return v.spareProcessId() == 0; }));
                 }},
        ColdCase{"AnotherProgram",
                 [](WarmViewerSpawner&, qint64, QString& program) {
                   static QTemporaryDir other;
                   program = other.filePath("viewer");
                   QFile::remove(program);
                   ASSERT_TRUE(QFile::link(QStringLiteral(KELVO_TEST_DATA "/guide/fake-viewer"), program));
                 }},
        ColdCase{"AnEmptyArgument", [](WarmViewerSpawner&, qint64, QString&) {}, {"5", "", "rvs://h/x"}},
        ColdCase{"AnArgumentOfTwoLines", [](WarmViewerSpawner&, qint64, QString&) {}, {"5", "6", "rvs://h/x\ny"}}),
    [](const ::testing::TestParamInfo<ColdCase>& info) { return std::string(info.param.name); });

// A spare that dies between the check that it runs and its use (the arguments written to it, or
// read but never acknowledged): the start falls back to a cold one with the same arguments instead
// of reporting a viewer that stopped. Once the viewer was heard from, its end is its own again.
TEST_F(WarmViewerSpawnerTest, ASpareThatDiesWhenTakenGivesWayToAColdStart) {
  // As the fake viewer, but a spare dies the moment it has its arguments.
  const QString dying = dir.filePath("dying-viewer");
  QFile script(dying);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\n"
               "if [ \"$1\" = --standby ]; then\n"
               "  while IFS= read -r line && [ -n \"$line\" ]; do :; done\n"
               "  kill -9 $$\n"
               "fi\n"
               "exec " KELVO_TEST_DATA "/guide/fake-viewer \"$@\"\n");
  script.close();
  ASSERT_TRUE(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));

  viewer.start(dying, {"1", "2", "rvs://h/first"});
  ASSERT_TRUE(waitUntil([&] { return viewer.spareProcessId() > 0 && loggedArguments().size() == 3; }));
  const qint64 spare = viewer.spareProcessId();
  viewer.stop();
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
  QFile::remove(log);

  viewer.start(dying, {"4242", "77", "rvs://h/second"});
  EXPECT_EQ(viewer.processId(), spare) << "the spare is taken";
  ASSERT_TRUE(waitUntil([&] { return loggedArguments() == QStringList({"4242", "77", "rvs://h/second"}); }))
      << "no viewer got the arguments";
  EXPECT_EQ(ended.size(), 1) << "the spare's death was reported as the viewer's";
  EXPECT_TRUE(viewer.isRunning());
  EXPECT_NE(viewer.processId(), spare);
  EXPECT_EQ(failed.size(), 0);

  // Heard from: its own end is reported as ever.
  viewer.acknowledged();
  ::kill(pid_t(viewer.processId()), SIGKILL);
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 2; }));
  EXPECT_FALSE(ended.at(1).at(0).toBool());
  EXPECT_FALSE(viewer.isRunning());
}

// The spare never outlives its owner, nor the exit that ends spares.
TEST_F(WarmViewerSpawnerTest, TheSpareEndsWithItsOwnerAndAtTheExit) {
  qint64 spare = 0;
  {
    WarmViewerSpawner owner;
    owner.start(program, {"1", "2", "rvs://h/a"});
    ASSERT_TRUE(waitUntil([&] { return owner.spareProcessId() > 0; }));
    spare = owner.spareProcessId();
  }
  EXPECT_TRUE(gone(spare)) << "the spare outlived its owner";

  viewer.start(program, {"1", "2", "rvs://h/a"});
  ASSERT_TRUE(waitUntil([&] { return viewer.spareProcessId() > 0; }));
  spare = viewer.spareProcessId();
  viewer.endSpares();
  EXPECT_EQ(viewer.spareProcessId(), 0);
  EXPECT_TRUE(waitUntil([&] { return gone(spare); }));
  viewer.stop();
  ASSERT_TRUE(waitUntil([&] { return ended.size() == 1; }));
  viewer.start(program, {"1", "2", "rvs://h/b"});
  kelvotest::pump(WarmViewerSpawner::kSpareDelayMs + 500);
  EXPECT_EQ(viewer.spareProcessId(), 0) << "a spare came after the exit";
}
