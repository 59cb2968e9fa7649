// The shell on a Wayland desktop through XWayland, seen as the compositor shows it: signed in, the
// guide shown, a channel playing in the picture area. Runs under the headless Weston that
// tests/shell/app/weston-session-test starts (it sets KELVO_WESTON_SESSION); skipped elsewhere.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "devkit/DemoHeadend.h"
#include "devkit/FloorView.h"
#include "tests/shell/app/support/ShellUnderTest.h"

using kelvotest::DemoHeadend;
using kelvotest::ShellUnderTest;
using kelvotest::waitUntil;

namespace {

// The compositor's own picture of its output (the screenshooter of a Weston started with --debug).
QImage compositorShot(const QString& name) {
  QTemporaryDir dir;
  QProcess shooter;
  shooter.setWorkingDirectory(dir.path());
  shooter.start("weston-screenshooter", {});
  if (!shooter.waitForFinished(20000) || shooter.exitCode() != 0) return {};
  const QStringList shots = QDir(dir.path()).entryList({"wayland-screenshot*.png"});
  if (shots.isEmpty()) return {};
  QImage shot(dir.filePath(shots.first()));
  shot.save(QStringLiteral(KELVO_TEST_OUTPUT "/%1.png").arg(name));
  return shot;
}

// The middle of the picture area on the compositor's output: the menu button and the control bar
// float over its edges. XWayland's root coordinates are the output's.
QVector<QRgb> pictureArea(PlayerAssembly& player, const QImage& shot) {
  QWidget* screen = player.window().h264Screen();
  const QRect whole(screen->mapToGlobal(QPoint(0, 0)), screen->size());
  const QRect area = whole.adjusted(whole.width() / 5, whole.height() / 5, -whole.width() / 5, -whole.height() / 5);
  QVector<QRgb> points;
  for (int y = area.top(); y < area.bottom(); y += 7)
    for (int x = area.left(); x < area.right(); x += 7) points << (shot.valid(x, y) ? shot.pixel(x, y) : 0);
  return points;
}

}  // namespace

TEST(XWaylandSession, SignsInShowsTheGuideAndPlaysAChannelOnTheCompositorsOutput) {
  if (qEnvironmentVariableIsEmpty("KELVO_WESTON_SESSION") || qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    GTEST_SKIP() << "runs under the headless Weston of weston-session-test";
  kelvotest::guiApp();  // the headend's output is read through the event loop
  ASSERT_FALSE(compositorShot("weston-before").isNull()) << "weston-screenshooter gave no picture";

  DemoHeadend headend;
  QString error;
  ASSERT_TRUE(headend.start({}, &error)) << error.toStdString();
  ShellUnderTest shell;
  ASSERT_TRUE(shell.signIn(headend, "demo", "demo"));
  kelvotest::pump(1500);  // the page paints
  const QImage guide = compositorShot("weston-guide");
  ASSERT_FALSE(guide.isNull());
  const QVector<QRgb> guideArea = pictureArea(*shell.player, guide);

  // A headless Weston has no pointer device, and XWayland 22.1 dies when a client moves the pointer
  // of a seat without one (XWarpPointer, as QTest and xdotool do): the item is clicked in the page.
  QSignalSpy read(shell.player->guide(), &movieGuide::itemClicked);
  shell.inPage(QStringLiteral("Array.prototype.find.call(document.getElementsByName('clip_control'),"
                              "function(x){return x.getAttribute('data-c_mediaID')==='ch-news';}).click(); 0"));
  ASSERT_TRUE(waitUntil([&] { return !read.isEmpty(); }, 15000));
  ASSERT_TRUE(waitUntil([&] {
    return !shell.player->guide()->isGuideVisible() &&
           kelvotest::viewerOf(*shell.player).PlayerCurrentStatus() == h264Player::Status::Playing;
  }));
  // The channel's picture reaches the compositor: many colours where the guide was, and moving.
  QVector<QRgb> first, last;
  const bool shown = waitUntil(
      [&] {
        const QImage shot = compositorShot("weston-live-channel");
        first = last;
        last = pictureArea(*shell.player, shot);
        return QSet<QRgb>(last.begin(), last.end()).size() > 20 && last != guideArea && !first.isEmpty() &&
               first != last;
      },
      30000);
  EXPECT_TRUE(shown) << "no moving picture in the picture area of the compositor's output; see "
                     << KELVO_TEST_OUTPUT "/weston-live-channel.png";
}
