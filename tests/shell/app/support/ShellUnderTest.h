// The whole shell in the test's process, signed in to a headend the way a subscriber does it, with
// real clicks on the guide's items and looks at the picture area.
#pragma once

#include <QFile>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <QSignalSpy>

#include <functional>
#include <memory>
#include <optional>

#include "shell/app/PlayerAssembly.h"
#include "devkit/DemoHeadend.h"
#include "devkit/FloorView.h"
#include "devkit/GuidePage.h"
#include "devkit/MemoryPasswordStore.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

namespace kelvotest {

class ShellUnderTest {
 public:
  explicit ShellUnderTest(const QByteArray& extraSettings = {}) : extra_(extraSettings) { guiApp(); }

  // Starts the shell on the headend's settings and signs in with the typed values; true once the
  // guide shows with its items wired.
  bool signIn(DemoHeadend& headend, const char* user, const char* pass) {
    QFile ini(dir_.filePath("zelto.ini"));
    if (!ini.open(QIODevice::WriteOnly)) return false;
    ini.write(headend.zeltoIni(dir_.filePath("movies")) + extra_);
    ini.close();
    PlayerAssembly::Options o;
    o.settingsPath = dir_.filePath("zelto.ini");
    o.window.cookiePath = dir_.filePath("cookie.Coo");
    o.window.store = &store_;
    o.audioOutput = QStringLiteral("null");
    o.volumeSettingsPath = dir_.filePath("player.ini");  // never the developer's own level
    if (tune) tune(o);
    player = std::make_unique<PlayerAssembly>(o);
    player->start();
    LoginPage* page = player->window().loginPage();
    if (!page || !waitUntil([&] { return page->isVisible(); })) return false;
    QTest::keyClicks(page->distributorBox(), "demo");
    QTest::keyClicks(page->userbox(), user);
    QTest::keyClicks(page->passbox(), pass);
    QTest::keyClick(page->passbox(), Qt::Key_Return);
    return waitUntil([&] { return guideReady(); }, 90000);
  }

  bool guideReady() const {
    movieGuide* g = player ? player->guide() : nullptr;
    return g && g->isGuideVisible() && !g->isBusy() && g->wiredItems() > 0 &&
           player->signIn().stage() == SignInFlow::Stage::Running;
  }

  // The guide's page, driven as a subscriber drives it (devkit's GuidePage, as the tour drives it).
  QVariant inPage(const QString& script) { return GuidePage(*player).inPage(script); }
  bool openPage(const QString& page) { return GuidePage(*player).openPage(page); }
  bool waitPainted() { return GuidePage(*player).waitPainted(); }
  std::optional<QPoint> itemOnScreen(const QString& mediaId) { return GuidePage(*player).itemOnScreen(mediaId); }
  bool click(const QString& mediaId, const std::function<void()>& atClick = {}) {
    return GuidePage(*player).click(mediaId, atClick);
  }

  // Every notification of the viewers started from now on.
  std::unique_ptr<QSignalSpy> watchViewer() {
    return std::make_unique<QSignalSpy>(&kelvotest::viewerOf(*player), &h264Player::notification);
  }
  // The first wParam of that notice in what was watched, once it came (nothing after the wait).
  static std::optional<qint64> notice(QSignalSpy& spy, quint64 message, int timeoutMs = 30000) {
    std::optional<qint64> value;
    waitUntil([&] {
      for (const auto& args : spy)
        if (args.at(0).toULongLong() == message) {
          value = args.at(1).toLongLong();
          return true;
        }
      return false;
    }, timeoutMs);
    return value;
  }

  // Clicks a live channel of the guide and waits until it plays on the screen, kept in the
  // viewer's timeshift store.
  bool playLiveChannel(const QString& mediaId) {
    h264Player& viewer = kelvotest::viewerOf(*player);
    return click(mediaId) && waitUntil([&] { return viewer.timeshiftAvailable() && pictureColours() > 20; }, 30000);
  }

  // How many colours the picture area shows on screen (the resting colour alone is one).
  int pictureColours() {
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // The middle of the picture area: the menu button and the control bar float over its edges.
    const QRect whole = player->window().h264Screen()->geometry().translated(player->window().geometry().topLeft());
    const QRect area = whole.adjusted(whole.width() / 5, whole.height() / 5, -whole.width() / 5, -whole.height() / 5);
    QSet<QRgb> colours;
    for (int y = area.top(); y < area.bottom(); y += 7)
      for (int x = area.left(); x < area.right(); x += 7) colours.insert(shot.pixel(x, y));
    return int(colours.size());
  }

  // A file of the shell's own folder ("zelto.ini", "cookie.Coo").
  QString filePath(const QString& name) const { return dir_.filePath(name); }

  std::unique_ptr<PlayerAssembly> player;
  // Changes the assembly's options before signIn builds it.
  std::function<void(PlayerAssembly::Options&)> tune;

 private:
  QTemporaryDir dir_;
  MemoryPasswordStore store_;
  QByteArray extra_;
};

}  // namespace kelvotest
