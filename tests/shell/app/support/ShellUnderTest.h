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

  // Runs a script in the guide page's own world and returns its value.
  QVariant inPage(const QString& script) {
    QVariant result;
    bool done = false;
    player->guide()->epgBrowser()->page()->runJavaScript(script, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    waitUntil([&] { return done; }, 10000);
    return result;
  }

  // Follows one of the guide's tabs ("channels.html", "catalogue.html", "downloads.html").
  bool openPage(const QString& page) {
    movieGuide* g = player->guide();
    QSignalSpy wired(g, &movieGuide::pageWired);
    inPage(QStringLiteral("(function(){var a=document.querySelector('a.tab[href^=\"%1\"]'); if(a) a.click();})()")
               .arg(page));
    return waitUntil([&] { return !wired.isEmpty() && g->currentLocation().contains(page); }, 30000);
  }

  // The page has drawn two frames since it was asked: only a page on the screen takes the pointer's
  // clicks (a subscriber never clicks a page before seeing it; a test could).
  bool waitPainted() {
    inPage(QStringLiteral("window.kelvoFrames = 0; requestAnimationFrame(function () {"
                          " requestAnimationFrame(function () { window.kelvoFrames = 2; }); }); 0"));
    return waitUntil([&] { return inPage(QStringLiteral("window.kelvoFrames || 0")).toInt() == 2; }, 15000);
  }

  // Where the item of that media id sits on the screen, scrolled into view and painted; nullopt when
  // the page has no such item.
  std::optional<QPoint> itemOnScreen(const QString& mediaId) {
    if (!player->guide()->isGuideVisible()) player->window().loadStbEProgramGuide();
    const QVariantList at =
        inPage(QStringLiteral("(function(){var e=Array.prototype.find.call(document.getElementsByName('clip_control'),"
                              "function(x){return x.getAttribute('data-c_mediaID')==='%1';});"
                              "if(!e) return null; e.scrollIntoView({block:'center'});"
                              "var r=e.getBoundingClientRect(); return [r.left+Math.min(r.width/2,60), r.top+r.height/2];})()")
                   .arg(mediaId))
            .toList();
    QWidget* target = player->guide()->epgBrowser()->focusProxy();
    if (at.size() != 2 || !target || !waitPainted()) return std::nullopt;
    // The guide's colour covers the page until the page is drawn: a person sees the item only then.
    const QWidget* cover = player->guide()->findChild<QWidget*>(QStringLiteral("cover"));
    if (cover && !waitUntil([&] { return !cover->isVisible(); }, 15000)) return std::nullopt;
    return target->mapToGlobal(QPoint(at[0].toInt(), at[1].toInt()));
  }

  // Clicks the item of that media id with the mouse, as a subscriber does; true once the guide
  // has read the item's fields (its selection logic has run). `atClick` runs once the item is in
  // view, just before the button goes down (where a measurement of the click starts).
  bool click(const QString& mediaId, const std::function<void()>& atClick = {}) {
    const std::optional<QPoint> at = itemOnScreen(mediaId);
    QWidget* target = player->guide()->epgBrowser()->focusProxy();
    if (!at) return false;
    const QPoint local = target->mapFromGlobal(*at);
    QSignalSpy read(player->guide(), &movieGuide::itemClicked);
    QTest::mouseMove(target, local);
    if (atClick) atClick();
    QTest::mouseClick(target, Qt::LeftButton, {}, local);
    return waitUntil([&] { return !read.isEmpty(); }, 15000);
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
