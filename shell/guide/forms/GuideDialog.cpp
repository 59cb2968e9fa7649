// A borderless question window of the guide: fades in as it shows and out as it closes, answers once.
#include "shell/guide/forms/GuideDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include <cmath>

#include "shell/session/forms/Twips.h"
#include "shell/session/forms/popupwindow.h"

GuideDialog::GuideDialog(QWidget* owner, int widthTwips, int heightTwips, Placement placement)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), placement_(placement) {
  setFixedSize(Twips::toPixels(widthTwips), Twips::toPixels(heightTwips));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::black);
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  General::setWindowOpacity(this, 0);
  General::setWindowOpacity(this, kLoadOpacity);
  fade_.setInterval(kFadeStepMs);
  connect(&fade_, &QTimer::timeout, this, &GuideDialog::fadeStep);
  place();
}

void GuideDialog::setButtons(QPushButton* yes, QPushButton* no, const QFont& font, int bottomTwips) {
  yes_ = yes;
  no_ = no;
  const int buttonW = Twips::toPixels(2100), buttonH = Twips::toPixels(600);
  const int buttonTop = height() - Twips::toPixels(bottomTwips) - buttonH;
  yes->setGeometry(width() / 2 - Twips::toPixels(240) - buttonW, buttonTop, buttonW, buttonH);
  no->setGeometry(width() / 2 + Twips::toPixels(240), buttonTop, buttonW, buttonH);
  for (QPushButton* b : {yes, no}) {
    b->setFont(font);
    b->setFocusPolicy(Qt::StrongFocus);
  }
  setStyleSheet(QStringLiteral(
      "QLabel { color: white; background: transparent; }"
      "QPushButton { color: white; background: rgba(255,255,255,28); border: 1px solid #6b80aa; border-radius: 6px; }"
      "QPushButton:hover { background: rgba(255,255,255,60); }"
      "QPushButton:pressed { background: rgba(255,255,255,100); }"
      "QPushButton:focus { border: 2px solid #ffd24a; }"));
  connect(yes, &QPushButton::clicked, this, [this] { answer(true); });
  connect(no, &QPushButton::clicked, this, [this] { answer(false); });
  setTabOrder(yes, no);
}

void GuideDialog::answer(bool yes) {
  if (answered_) return;
  answered_ = true;
  if (yes_) yes_->setEnabled(false);
  if (no_) no_->setEnabled(false);
  QPointer<GuideDialog> self(this);
  emit answered(yes);
  if (self) fadeOut();
}

void GuideDialog::place() {
  const QWidget* owner = parentWidget();
  if (placement_ == Placement::Owner && owner && owner->isVisible()) {
    const QRect r = owner->frameGeometry();
    move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
  } else {
    Twips::centreOnScreen(this);
  }
}

void GuideDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // the window system showing it again is no new question
  answered_ = closing_ = fadedOut_ = false;
  if (yes_) yes_->setEnabled(true);
  if (no_) no_->setEnabled(true);
  place();
  raise();
  activateWindow();
  if (yes_) yes_->setFocus(Qt::ActiveWindowFocusReason);
  // Every fresh showing fades in from nothing; a dialog that merely gets the focus back does not flash.
  fadingIn_ = true;
  setPercent(0);
  fade_.start();
}

void GuideDialog::closeEvent(QCloseEvent* event) {
  if (fadedOut_) {
    event->accept();
    return;
  }
  event->ignore();
  QPointer<GuideDialog> self(this);
  answer(false);  // a close that is no button's answer counts as no; after a button it does nothing
  if (self) fadeOut();
}

void GuideDialog::fadeOut() {
  if (closing_) return;
  closing_ = true;
  fadingIn_ = false;
  setPercent(99);
  fade_.start();
}

void GuideDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    answer(false);
    return;
  }
  // The yes button sits left of the no button.
  if (event->key() == Qt::Key_Left && yes_ && yes_->isEnabled()) {
    yes_->setFocus(Qt::TabFocusReason);
    return;
  }
  if (event->key() == Qt::Key_Right && no_ && no_->isEnabled()) {
    no_->setFocus(Qt::TabFocusReason);
    return;
  }
  // Return away from both buttons answers with the one that has the focus by default.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && yes_) {
    answer(true);
    return;
  }
  QWidget::keyPressEvent(event);
}

void GuideDialog::fadeStep() {
  if (fadingIn_) {
    setPercent(percent_ + 1);
    if (percent_ >= kShownPercent) fade_.stop();
    return;
  }
  if (percent_ > 0) {
    setPercent(percent_ - 1);
    return;
  }
  fade_.stop();
  fadedOut_ = true;
  closing_ = false;
  close();
}

void GuideDialog::setPercent(int percent) {
  percent_ = percent;
  General::setWindowOpacity(this, int(std::lround(percent * 2.55)));
}

void GuideDialog::paintEvent(QPaintEvent*) {
  // The background picture: a night-blue sweep over black with a thin light rim.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::black);
  QLinearGradient sweep(0, 0, width(), height());
  sweep.setColorAt(0.0, QColor(0x1d, 0x2f, 0x55));
  sweep.setColorAt(0.55, QColor(0x0b, 0x14, 0x26));
  sweep.setColorAt(1.0, QColor(0x02, 0x04, 0x08));
  p.fillRect(rect(), sweep);
  QRadialGradient glow(QPointF(width() * 0.5, 0), width() * 0.6);
  glow.setColorAt(0.0, QColor(0x5a, 0xa9, 0xff, 70));
  glow.setColorAt(1.0, QColor(0x5a, 0xa9, 0xff, 0));
  p.fillRect(rect(), glow);
  p.setPen(QPen(QColor(0x4a, 0x5d, 0x85), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}
