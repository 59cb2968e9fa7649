// How long playback takes to show a picture in the real shell against the reference headend on
// loopback: a click on a live channel, a click on a free title (its web requests included), the
// launcher restarting the viewer after a pause, and a plain viewer start for comparison; and the
// memory of the spare viewer that stands by for the next start.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/shell/MedianLine.h"
#include "bench/shell/ProcessMemory.h"
#include "devkit/FloorView.h"
#include "devkit/PictureWatch.h"
#include "shell/playback/WarmViewerSpawner.h"
#include "tests/shell/app/support/ShellUnderTest.h"
#include "winmsg/Messages.h"

using kelvotest::DemoHeadend;
using kelvotest::PictureWatch;
using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

namespace {

constexpr int kRuns = 5;  // each figure is the median of this many

// Milliseconds since `since` until the picture area shows a picture unlike what it showed before
// the action (-1 after 30 s): the guide's own colours left on the screen do not count.
double untilPicture(ShellUnderTest& shell, const QElapsedTimer& since, const QVector<QRgb>& before) {
  return double(PictureWatch::untilPicture(*shell.player, since, before));
}

// Waits until the viewer process has gone and the picture area has stayed blank for a while (a
// viewer that is ending may still present one last picture).
void blank(ShellUnderTest& shell) {
  waitUntil([&] { return !shell.player->viewerSpawner().isRunning(); }, 10000);
  shell.player->window().resetPictureArea();
  QElapsedTimer quiet;
  quiet.start();
  waitUntil([&] {
    if (shell.pictureColours() > 2) {
      shell.player->window().resetPictureArea();
      quiet.restart();
    }
    return quiet.elapsed() > 500;
  }, 15000);
}

// Stops what plays and waits until the picture area is blank again.
void rest(ShellUnderTest& shell) {
  kelvotest::viewerOf(*shell.player).stopPlaying();
  blank(shell);
}

void print(const char* what, const std::vector<double>& ms) { shellbench::printMedian(58, what, ms); }

}  // namespace

int main() {
  kelvotest::guiApp();  // the browser engine set up as the shell sets it up
  DemoHeadend headend;
  QString error;
  if (!headend.start({}, &error)) {
    std::printf("bench_shell_play: the headend did not start: %s\n", qPrintable(error));
    return 0;
  }
  ShellUnderTest shell;
  if (!shell.signIn(headend, "demo", "demo")) {
    std::printf("bench_shell_play: the sign-in did not reach the guide\n");
    return 0;
  }
  h264Player& viewer = kelvotest::viewerOf(*shell.player);
  std::vector<double> live, title, resume, pause, plain;

  for (int i = 0; i < kRuns; ++i) {
    QElapsedTimer t;
    QVector<QRgb> guide;
    // From the button going down: finding the item on the page and scrolling to it is the bench's.
    shell.click("ch-news", [&] {
      guide = PictureWatch::sample(*shell.player);
      t.start();
    });
    live.push_back(untilPicture(shell, t, guide));
    // The plain start of the same stream, without the guide, hit report and feed.
    const QString url = viewer.currentUrl();
    rest(shell);
    const QVector<QRgb> blankArea = PictureWatch::sample(*shell.player);
    t.start();
    viewer.loadContent(url);
    plain.push_back(untilPicture(shell, t, blankArea));
    rest(shell);
  }

  shell.openPage("catalogue.html");
  for (int i = 0; i < kRuns; ++i) {
    shell.player->playback().stop();  // a fresh choice, not a resume
    QElapsedTimer t;
    QVector<QRgb> guide;
    shell.click("vod-free", [&] {
      guide = PictureWatch::sample(*shell.player);
      t.start();
    });
    title.push_back(untilPicture(shell, t, guide));
    waitUntil([&] { return viewer.currentPosition() >= 3; }, 20000);
    // Pause ends the viewer; play starts a new one at the paused position.
    QWidget* picture = shell.player->window().h264Screen();
    t.start();
    QTest::keyClick(picture, ' ');
    waitUntil([&] { return !shell.player->viewerSpawner().isRunning(); }, 10000);
    pause.push_back(double(t.elapsed()));
    blank(shell);
    const QVector<QRgb> blankArea = PictureWatch::sample(*shell.player);
    t.start();
    QTest::keyClick(picture, 'p');
    resume.push_back(untilPicture(shell, t, blankArea));
    rest(shell);
    shell.player->window().loadStbEProgramGuide();
  }

  std::printf("== Shell playback: time to the first picture in the picture area (%d runs, loopback) ==\n", kRuns);
  print("click on a live channel (hit report, channel feed, viewer)", live);
  print("click on a free title (subscription check, feed, viewer)", title);
  print("plain viewer start of the same live channel", plain);
  print("pause (key to the viewer process gone)", pause);
  print("resume after a pause (a new viewer at the position)", resume);
  // Standing by since the last start, its start-up done.
  auto& process = static_cast<WarmViewerSpawner&>(shell.player->viewerSpawner());
  waitUntil([&] { return process.spareProcessId() > 0; }, 10000);
  kelvotest::pump(1000);
  const long spare = process.spareProcessId() > 0 ? shellbench::pssKiB(process.spareProcessId()) : 0;
  std::printf("%-58s %9.1f MiB\n", "spare viewer standing by, proportional set size", double(spare) / 1024);
  std::printf("figure\tshell: spare viewer standing by (PSS)\t%.1f\tMiB\t\t\tlower\n", double(spare) / 1024);
  return 0;
}
