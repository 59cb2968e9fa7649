// The viewer's last picture held over the picture area: as it was, or dimmed with a pause mark.
#include "shell/session/forms/HeldPicture.h"

#include <QPainter>

#include "shell/session/forms/TransportIcons.h"

HeldPicture::HeldPicture(QWidget* pictureArea) : QWidget(pictureArea) {
  setObjectName(QStringLiteral("heldPicture"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
}

QImage HeldPicture::withoutCovered(QImage picture, const QList<QRect>& covered) {
  if (picture.isNull()) return picture;
  picture = picture.convertToFormat(QImage::Format_RGB32);
  const QRect whole = picture.rect();
  for (const QRect& r : covered) {
    const QRect c = r.intersected(whole);
    if (c.isEmpty()) continue;
    // Smear the row just outside the covered part over it: below when it touches the top, else above.
    const int source = c.top() > whole.top() ? c.top() - 1 : c.bottom() + 1;
    if (source < whole.top() || source > whole.bottom()) continue;
    const QRgb* from = reinterpret_cast<const QRgb*>(picture.constScanLine(source));
    for (int y = c.top(); y <= c.bottom(); ++y) {
      QRgb* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
      std::copy(from + c.left(), from + c.right() + 1, to + c.left());
    }
  }
  return picture;
}

void HeldPicture::hold(QImage picture, const QList<QRect>& covered, bool paused) {
  paused_ = paused;
  picture_ = withoutCovered(std::move(picture), covered);
  if (picture_.isNull()) {
    release();
    return;
  }
  if (parentWidget()) setGeometry(parentWidget()->rect());
  raise();
  show();
  update();
}

void HeldPicture::release() {
  hide();
  picture_ = QImage();
}

void HeldPicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(rect(), picture_);
  if (!paused_) return;
  p.fillRect(rect(), QColor(0, 0, 0, kDimAlpha));
  // The pause mark: two bars on a round, a sixth of the picture's height.
  const int side = std::max(48, height() / 6);
  const QRect mark(rect().center() - QPoint(side / 2, side / 2), QSize(side, side));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 120));
  p.drawEllipse(mark);
  TransportIcons::paint(p, QRectF(mark).adjusted(side * 0.28, side * 0.28, -side * 0.28, -side * 0.28),
                        TransportIcons::Glyph::Pause, QColor(255, 255, 255, 230));
}
