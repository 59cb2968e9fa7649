// A fixed picture drawn with one colour left out, so the window behind shows through it.
#include "shell/session/forms/TransPictureBox.h"

#include <QPainter>

TransPictureBox::TransPictureBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);  // it handles no events; clicks reach the bar
  setFocusPolicy(Qt::NoFocus);
}

void TransPictureBox::setPicture(const QImage& picture) {
  picture_ = picture;
  rebuild();
}

void TransPictureBox::setTransparentColour(const QColor& colour) {
  transparent_ = colour;
  rebuild();
}

void TransPictureBox::rebuild() {
  shown_ = picture_.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = transparent_.rgb();
  for (int y = 0; y < shown_.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(shown_.scanLine(y));
    for (int x = 0; x < shown_.width(); ++x)
      if ((line[x] & 0xffffff) == (key & 0xffffff)) line[x] = 0;
  }
  update();
}

void TransPictureBox::paintEvent(QPaintEvent*) {
  if (shown_.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QSize size = shown_.size().scaled(this->size(), Qt::KeepAspectRatio);
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  p.drawImage(target, shown_);
}
