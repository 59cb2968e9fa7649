// A plain colour over a browser until its page is on the screen, so a page that (re)appears never
// shows the engine's white surface first.
#include "shell/guide/forms/PageCover.h"

#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QVariantList>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

// Counts the frames the page begins from now on (two: the second begins once the first is out).
// Run as each document is made and again each time the cover goes up over the same document.
const char* const kCountFrames = R"JS(
window.kelvoFramesDrawn = 0;
requestAnimationFrame(function () {
  window.kelvoFramesDrawn = 1;
  requestAnimationFrame(function () { window.kelvoFramesDrawn = 2; });
});
)JS";

// The frames begun, and whether the page's own background is near white: then its drawn page
// cannot be told from the engine's blank surface by looking.
const char* const kPageState = R"JS(
(function () {
  var light = false;
  var layers = [document.body, document.documentElement];
  for (var i = 0; i < layers.length; ++i) {
    if (!layers[i]) continue;
    var c = (getComputedStyle(layers[i]).backgroundColor.match(/[\d.]+/g) || []).map(Number);
    if (c.length < 3 || (c.length > 3 && c[3] === 0)) continue;
    light = c[0] > 235 && c[1] > 235 && c[2] > 235;
    break;
  }
  return [window.kelvoFramesDrawn || 0, light];
})()
)JS";

// The cover goes at the latest after this long, loaded and drawn or not (a busy machine takes
// seconds; a page that never finishes must not leave the guide empty).
constexpr int kCoverLimitMs = 5000;
// A light page is drawn when it looks like the blank surface: from its second frame to that frame
// on the screen takes about this long on a quiet machine.
constexpr int kLightPageGraceMs = 80;
constexpr int kPollMs = 20;
// What the engine shows before its first frame is pure white; a page's own near-white is as blank.
constexpr int kBlankLevel = 235;
// Points of the browser looked at: a corner a page leaves empty would tell nothing alone.
constexpr int kSampleSide = 2;
constexpr double kSamplePoints[][2] = {{0.5, 0.5}, {0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.02, 0.02}};

}  // namespace

PageCover::PageCover(QWebEngineView* browser, quint32 scriptWorld, const QColor& colour, QWidget* parent)
    : QWidget(parent), browser_(browser), world_(scriptWorld) {
  setObjectName(QStringLiteral("cover"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("background: %1;").arg(colour.name()));
  hide();
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &PageCover::check);
  browser_->installEventFilter(this);

  // Each new document counts its own first frames: those counted before it came are another's.
  QWebEngineScript counter;
  counter.setName(QStringLiteral("kelvo-cover-frames"));
  counter.setWorldId(scriptWorld);
  counter.setInjectionPoint(QWebEngineScript::DocumentCreation);
  counter.setRunsOnSubFrames(false);
  counter.setSourceCode(QString::fromLatin1(kCountFrames));
  browser_->page()->scripts().insert(counter);
  // A page still on its way (the guide shown while its browser follows the loading one) has drawn
  // nothing yet: what the browser shows until it has loaded is the page before it.
  connect(browser_, &QWebEngineView::loadStarted, this, [this] { loading_ = true; });
  connect(browser_, &QWebEngineView::loadFinished, this, [this] { loading_ = false; });
}

void PageCover::coverUntilDrawn() {
  setGeometry(browser_->geometry());
  show();
  raise();
  shown_.start();
  framesSeen_.invalidate();
  browser_->page()->runJavaScript(QString::fromLatin1(kCountFrames), world_);
  poll_.start();
}

void PageCover::uncover() {
  poll_.stop();
  hide();
}

bool PageCover::eventFilter(QObject* watched, QEvent* event) {
  if (watched == browser_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
    setGeometry(browser_->geometry());
  return QWidget::eventFilter(watched, event);
}

namespace {

bool blankSurface(const QImage& drawn) {
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      const QColor c = drawn.pixelColor(x, y);
      if (c.red() <= kBlankLevel || c.green() <= kBlankLevel || c.blue() <= kBlankLevel) return false;
    }
  }
  return true;
}

}  // namespace

bool PageCover::browserDrawsThePage() const {
  // The browser's widget paints the engine's latest frame as it stands: what the screen gets once
  // the cover goes. A few small pieces of it are enough and cost next to nothing.
  const QSize size = browser_->size();
  for (const auto& point : kSamplePoints) {
    const QRect piece(int(point[0] * size.width()), int(point[1] * size.height()), kSampleSide, kSampleSide);
    if (!blankSurface(browser_->grab(piece).toImage())) return true;
  }
  return false;
}

void PageCover::check() {
  if (shown_.elapsed() > kCoverLimitMs) {
    uncover();
    return;
  }
  if (loading_) return;
  browser_->page()->runJavaScript(QString::fromLatin1(kPageState), world_, [this](const QVariant& state) {
    const QVariantList answer = state.toList();
    if (!poll_.isActive() || answer.size() != 2 || answer[0].toInt() < 2) return;
    if (!framesSeen_.isValid()) framesSeen_.start();
    const bool lightPage = answer[1].toBool();
    if (browserDrawsThePage() || (lightPage && framesSeen_.elapsed() >= kLightPageGraceMs)) uncover();
  });
}
