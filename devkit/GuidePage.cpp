// The guide's page driven through its browser view: scripts in the page, real mouse events on it.
#include "devkit/GuidePage.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "devkit/EventLoopWaits.h"
#include "shell/app/PlayerAssembly.h"

namespace kelvotest {

// Runs the script in the guide's page and pumps events for up to 10 s until its callback arrives;
// if none comes, the result is an invalid QVariant.
QVariant GuidePage::inPage(const QString& script) {
  QVariant result;
  bool done = false;
  player_.guide()->epgBrowser()->page()->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  waitUntil([&] { return done; }, 10000);
  return result;
}

bool GuidePage::openPage(const QString& page) {
  movieGuide* g = player_.guide();
  // The spy is made before the click so a pageWired emitted during the click is not missed.
  QSignalSpy wired(g, &movieGuide::pageWired);
  inPage(QStringLiteral("(function(){var a=document.querySelector('a.tab[href^=\"%1\"]'); if(a) a.click();})()")
             .arg(page));
  // Both must hold: a wired page and a location that contains the tab's href prefix.
  return waitUntil([&] { return !wired.isEmpty() && g->currentLocation().contains(page); }, 30000);
}

bool GuidePage::waitPainted() {
  // Nested requestAnimationFrame callbacks set the flag only after a second frame, so at least one
  // full frame has been drawn since the call; the trailing 0 keeps the script's own result plain.
  inPage(QStringLiteral("window.kelvoFrames = 0; requestAnimationFrame(function () {"
                        " requestAnimationFrame(function () { window.kelvoFrames = 2; }); }); 0"));
  return waitUntil([&] { return inPage(QStringLiteral("window.kelvoFrames || 0")).toInt() == 2; }, 15000);
}

std::optional<QPoint> GuidePage::itemOnScreen(const QString& mediaId) {
  if (!player_.guide()->isGuideVisible()) player_.window().loadStbEProgramGuide();
  // Finds the clip_control element with this media id, centres it, and returns a point at most 60
  // px into it, at its vertical middle: a box at left 100, 300 wide, gives x = 160. A missing item
  // returns null, so the list is not two long.
  const QVariantList at =
      inPage(QStringLiteral("(function(){var e=Array.prototype.find.call(document.getElementsByName('clip_control'),"
                            "function(x){return x.getAttribute('data-c_mediaID')==='%1';});"
                            "if(!e) return null; e.scrollIntoView({block:'center'});"
                            "var r=e.getBoundingClientRect(); return [r.left+Math.min(r.width/2,60), r.top+r.height/2];})()")
                 .arg(mediaId))
          .toList();
  QWidget* target = player_.guide()->epgBrowser()->focusProxy();
  if (at.size() != 2 || !target || !waitPainted()) return std::nullopt;
  // The guide's colour covers the page until the page is drawn: a person sees the item only then.
  const QWidget* cover = player_.guide()->findChild<QWidget*>(QStringLiteral("cover"));
  if (cover && !waitUntil([&] { return !cover->isVisible(); }, 15000)) return std::nullopt;
  return target->mapToGlobal(QPoint(at[0].toInt(), at[1].toInt()));
}

bool GuidePage::click(const QString& mediaId, const std::function<void()>& atClick) {
  const std::optional<QPoint> at = itemOnScreen(mediaId);
  QWidget* target = player_.guide()->epgBrowser()->focusProxy();
  if (!at) return false;
  const QPoint local = target->mapFromGlobal(*at);
  // Spied before the hover and click; atClick runs between them, while the pointer already rests
  // on the item.
  QSignalSpy read(player_.guide(), &movieGuide::itemClicked);
  QTest::mouseMove(target, local);
  if (atClick) atClick();
  QTest::mouseClick(target, Qt::LeftButton, {}, local);
  return waitUntil([&] { return !read.isEmpty(); }, 15000);
}

}  // namespace kelvotest
