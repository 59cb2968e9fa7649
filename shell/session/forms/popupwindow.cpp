// The fading pop-up message ("Message") and the module calls that show it.
#include "shell/session/forms/popupwindow.h"

#include <QPointer>
#include <QVBoxLayout>

#include "shell/session/forms/OverlayWindow.h"
#include "shell/session/forms/Twips.h"
#include "shell/session/forms/WindowStack.h"

namespace {
constexpr int kFadeStepMs = 5;         // one percent of opacity per step
constexpr int kShownOpacityPercent = 80;
constexpr int kLargestPoints = 18;     // the message's own size, kept when its lines fit
constexpr int kSmallestPoints = 11;    // still read from a sofa; below it the lines wrap after all
QPointer<popupwindow> g_popup;
std::function<bool()> g_mediaFullScreen;
}  // namespace

popupwindow::popupwindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("Message"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);  // a notice: the keys stay where the subscriber types
  setFixedSize(Twips::toPixels(7695), Twips::toPixels(4080));
  setStyleSheet(QStringLiteral("popupwindow { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #2a3f66, stop:1 #0b1426); }"
                               "QLabel { color: white; }"));
  setAttribute(Qt::WA_StyledBackground);
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignCenter);
  QFont f = label_->font();
  f.setPointSize(18);
  label_->setFont(f);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMarginPx, kMarginPx, kMarginPx, kMarginPx);
  layout->addWidget(label_);
  Twips::centreOnScreen(this);

  popfadeouttimer_.setSingleShot(true);
  // Its full two seconds: a coarse timer may end it a twentieth early, and where nothing fades
  // the close follows at once.
  popfadeouttimer_.setTimerType(Qt::PreciseTimer);
  connect(&popfadeouttimer_, &QTimer::timeout, this, [this] {
    // The text fades with its box (a box emptied first would linger blank over the screen), and
    // where nothing can fade the box goes at once.
    fadingIn_ = false;
    fade_.stop();
    if (!OverlayWindow::translucencyAvailable()) {
      percent_ = 0;
      fadeStep();
      return;
    }
    percent_ = 99;
    fade_.start(kFadeStepMs);
  });
  connect(&fade_, &QTimer::timeout, this, &popupwindow::fadeStep);
}

void popupwindow::showText(const QString& text) {
  fitText(text);
  if (loaded_) return;
  loaded_ = true;
  popfadeouttimer_.start(kShownMs);
  OverlayWindow::prepare(this);
  if (!OverlayWindow::translucencyAvailable()) {
    // No compositing manager: opacity means nothing, so the box shows whole and opaque at once.
    setWindowOpacity(1.0);
    fadingIn_ = false;
    WindowStack::showAbove(this, false);
    return;
  }
  setWindowOpacity(0.0);
  WindowStack::showAbove(this, false);
  fadingIn_ = true;
  percent_ = 0;
  fade_.start(kFadeStepMs);
}

int popupwindow::pointSizeFor(const QString& text, const QFont& base, int width) {
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (int points = kLargestPoints; points > kSmallestPoints; --points) {
    QFont f = base;
    f.setPointSize(points);
    const QFontMetrics m(f);
    bool fits = true;
    for (const QString& line : lines) fits = fits && m.horizontalAdvance(line) <= width;
    if (fits) return points;
  }
  return kSmallestPoints;
}

void popupwindow::fitText(const QString& given) {
  QString text = given;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Each line of a message stays one line: the letters shrink before a line would break.
  const int width = this->width() - 2 * kMarginPx;
  QFont f = label_->font();
  f.setPointSize(pointSizeFor(text, f, width));
  label_->setFont(f);
  label_->setText(text);
}

void popupwindow::fadeStep() {
  if (fadingIn_) {
    setWindowOpacity(percent_ / 100.0);
    if (++percent_ > kShownOpacityPercent) fade_.stop();
    return;
  }
  setWindowOpacity(percent_ / 100.0);
  if (--percent_ < 0) {
    fade_.stop();
    loaded_ = false;
    emit unloaded();
    close();
  }
}

namespace General {

void setMediaFullScreenQuery(std::function<bool()> query) { g_mediaFullScreen = std::move(query); }

static popupwindow* popup() {
  if (!g_popup) g_popup = new popupwindow();
  return g_popup;
}

void showMessage(const QString& text) {
  if (g_mediaFullScreen && g_mediaFullScreen()) return;
  popup()->showText(text);
}

void showLockedMessage(const QString& text) {
  popupwindow* p = popup();
  p->showText(text);
  p->diableKey = true;
}

popupwindow* currentPopup() { return g_popup; }

bool setWindowOpacity(QWidget* form, int alpha) {
  if (!form || alpha < 0 || alpha > 255) return false;
  form->setWindowOpacity(alpha / 255.0);
  return true;
}

}  // namespace General
