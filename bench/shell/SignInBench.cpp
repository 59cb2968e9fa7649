// One sign-in of the real shell against the reference headend, measured as a new user meets it:
// Enter on the login page to the guide painted, the memory of the shell and its browser processes
// with the guide showing, and the shell's CPU while a live channel plays with the guide hidden.
// One run per process (the browser engine's first start is part of the figure); shell-signin
// runs it several times and prints the medians.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QScreen>

#include <cstdio>
#include <unistd.h>

#include "bench/shell/ProcessMemory.h"
#include "tests/shell/app/support/ShellUnderTest.h"

using kelvotest::DemoHeadend;
using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

namespace {

// This process and every descendant of it except the stream viewer (which is not the shell).
QList<pid_t> shellProcesses() {
  QMap<pid_t, pid_t> parent;
  QMap<pid_t, QString> name;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const pid_t pid = entry.toInt(&ok);
    if (!ok) continue;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) continue;
    parent[pid] = line.mid(close + 2).split(' ').value(1).toInt();
    name[pid] = QString::fromLatin1(line.mid(line.indexOf('(') + 1, close - line.indexOf('(') - 1));
  }
  QList<pid_t> mine{getpid()};
  for (qsizetype i = 0; i < mine.size(); ++i)
    for (auto it = parent.constBegin(); it != parent.constEnd(); ++it)
      if (it.value() == mine[i] && !name[it.key()].startsWith(QStringLiteral("kelvo-player1")) &&
          !name[it.key()].startsWith(QStringLiteral("kelvo-"))) mine << it.key();
  return mine;
}

// Processes outside the shell that map the browser engine's library. Proportional set sizes split
// each shared page among every process that maps it, so another shell running beside the bench (a
// test, a second player) takes its share of the engine's code off this figure.
int otherEngineUsers(const QList<pid_t>& ours) {
  int others = 0;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const pid_t pid = entry.toInt(&ok);
    if (!ok || ours.contains(pid)) continue;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore")) ++others;
  }
  return others;
}

// CPU seconds (user and system) of the shell's processes so far.
double cpuSeconds(const QList<pid_t>& pids) {
  const double tick = double(sysconf(_SC_CLK_TCK));
  double total = 0;
  for (pid_t pid : pids) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
    total += (f.value(11).toDouble() + f.value(12).toDouble()) / tick;
  }
  return total;
}

// The guide page's own yellow (its active tab) is on the screen: the page has painted.
bool guidePainted() {
  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 960, 120).toImage();
  for (int y = 0; y < shot.height(); y += 3)
    for (int x = 0; x < shot.width(); x += 3) {
      const QColor c = shot.pixelColor(x, y);
      if (c.red() > 220 && c.green() > 160 && c.green() < 200 && c.blue() < 80) return true;
    }
  return false;
}

}  // namespace

int main() {
  kelvotest::guiApp();  // the browser engine set up as the shell sets it up
  DemoHeadend headend;
  QString error;
  if (!headend.start({}, &error)) {
    std::printf("error the headend did not start\n");
    return 1;
  }
  ShellUnderTest shell;
  QElapsedTimer sinceEnter;
  // The splash shows the moment Enter is pressed on the login page: that starts the clock.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!sinceEnter.isValid() && shell.player && shell.player->window().splash() &&
        shell.player->window().splash()->isVisible())
      sinceEnter.start();
    if (sinceEnter.isValid() && qEnvironmentVariableIsSet("KELVO_BENCH_DETAIL")) {
      static qint64 mainAt = -1, guideAt = -1, readyAt = -1, acceptedAt = -1;
      if (acceptedAt < 0 && shell.player->signIn().authClient().state() == AuthClient::State::SignedIn)
        std::printf("stage movie list accepted %lld ms\n", acceptedAt = sinceEnter.elapsed());
      if (mainAt < 0 && shell.player->window().isVisible()) std::printf("stage main window %lld ms\n", mainAt = sinceEnter.elapsed());
      if (readyAt < 0 && shell.player->guide() && !shell.player->guide()->isBusy() && shell.player->signIn().guideLoaded())
        std::printf("stage guide page ready %lld ms\n", readyAt = sinceEnter.elapsed());
      if (guideAt < 0 && shell.player->guide() && shell.player->guide()->isGuideVisible())
        std::printf("stage guide shown %lld ms\n", guideAt = sinceEnter.elapsed());
    }
  });
  watch.start(5);
  if (!shell.signIn(headend, "demo", "demo")) {
    std::printf("error the sign-in did not reach the guide\n");
    return 1;
  }
  watch.stop();
  waitUntil([] { return guidePainted(); }, 30000);
  const qint64 toGuide = sinceEnter.elapsed();
  if (qEnvironmentVariableIsSet("KELVO_BENCH_DETAIL")) std::printf("stage guide painted %lld ms\n", toGuide);
  kelvotest::pump(3000);  // the guide settles
  long pss = 0;
  const QList<pid_t> shellPids = shellProcesses();
  for (pid_t pid : shellPids) {
    pss += shellbench::pssKiB(pid);
    if (qEnvironmentVariableIsSet("KELVO_BENCH_DETAIL")) {
      QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(pid));
      cmd.open(QIODevice::ReadOnly);
      std::printf("detail %d %ld KiB %s\n", pid, shellbench::pssKiB(pid), cmd.readAll().replace('\0', ' ').left(160).constData());
    }
  }
  const int browsers = int(shellPids.size()) - 1;
  const int others = otherEngineUsers(shellPids);
  if (qEnvironmentVariable("KELVO_BENCH_DETAIL") == QLatin1String("2")) {
    QFile maps(QStringLiteral("/proc/self/smaps"));
    maps.open(QIODevice::ReadOnly);
    QMap<QString, long> byFile;
    QString current;
    for (const QByteArray& raw : maps.readAll().split('\n')) {
      const QString line = QString::fromUtf8(raw);
      if (line.contains(QRegularExpression("^[0-9a-f]+-[0-9a-f]+ "))) {
        current = line.section(' ', 5, -1, QString::SectionSkipEmpty).trimmed();
      } else if (line.startsWith("Pss:")) {
        byFile[current.isEmpty() ? "[anon]" : current] += line.mid(4).trimmed().split(' ').value(0).toLong();
      }
    }
    QList<QPair<long, QString>> sorted;
    for (auto it = byFile.begin(); it != byFile.end(); ++it) sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.first > b.first; });
    for (int i = 0; i < std::min<int>(25, int(sorted.size())); ++i)
      std::printf("map %ld KiB %s\n", sorted[i].first, qPrintable(sorted[i].second));
  }

  // A live channel plays; the shell should have next to nothing to do meanwhile.
  shell.click("ch-news");
  waitUntil([&] { return !shell.player->guide()->isGuideVisible() && shell.pictureColours() > 20; }, 30000);
  kelvotest::pump(2000);
  const QList<pid_t> playing = shellProcesses();
  const double before = cpuSeconds(playing);
  QElapsedTimer wall;
  wall.start();
  {
    // The shell's own event loop, as in the program: a test pump would wake every few ms itself.
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (qEnvironmentVariableIsSet("KELVO_BENCH_DETAIL"))
    for (pid_t pid : playing) std::printf("cpu %d %.4f s\n", pid, cpuSeconds({pid}));
  const double cpu = (cpuSeconds(playing) - before) / (double(wall.elapsed()) / 1000.0);
  std::printf("result %lld %ld %d %.4f %d\n", toGuide, pss / 1024, browsers, cpu, others);
  return 0;
}
