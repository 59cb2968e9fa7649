// The control bar's and menu button's glyphs, drawn as shapes so they stay crisp at any size.
#include "shell/session/forms/TransportIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace TransportIcons {

namespace {

QPainterPath triangle(double left, double top, double width, double height, bool pointsRight) {
  QPainterPath p;
  const double tipX = pointsRight ? left + width : left;
  const double baseX = pointsRight ? left : left + width;
  p.moveTo(baseX, top);
  p.lineTo(tipX, top + height / 2);
  p.lineTo(baseX, top + height);
  p.closeSubpath();
  return p;
}

class GlyphEngine : public QIconEngine {
 public:
  explicit GlyphEngine(Glyph glyph) : glyph_(glyph) {}
  QIconEngine* clone() const override { return new GlyphEngine(glyph_); }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const QColor colour = mode == QIcon::Disabled ? QColor(0x80, 0x80, 0x80) : QColor(0xf4, 0xf6, 0xfa);
    TransportIcons::paint(*painter, rect, glyph_, colour);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }

 private:
  Glyph glyph_;
};

}  // namespace

void paint(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& colour) {
  const double side = std::min(rect.width(), rect.height());
  // A margin of an eighth keeps the shapes off the button's border at small sizes.
  const double s = side * 0.75;
  const double x = rect.center().x() - s / 2, y = rect.center().y() - s / 2;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  switch (glyph) {
    case Glyph::Play:
      painter.drawPath(triangle(x + s * 0.12, y, s * 0.82, s, true));
      break;
    case Glyph::Pause:
      painter.drawRoundedRect(QRectF(x + s * 0.14, y, s * 0.26, s), s * 0.04, s * 0.04);
      painter.drawRoundedRect(QRectF(x + s * 0.60, y, s * 0.26, s), s * 0.04, s * 0.04);
      break;
    case Glyph::Stop:
      painter.drawRoundedRect(QRectF(x + s * 0.06, y + s * 0.06, s * 0.88, s * 0.88), s * 0.06, s * 0.06);
      break;
    case Glyph::Rewind:
      painter.drawPath(triangle(x, y + s * 0.1, s * 0.5, s * 0.8, false));
      painter.drawPath(triangle(x + s * 0.5, y + s * 0.1, s * 0.5, s * 0.8, false));
      break;
    case Glyph::Forward:
      painter.drawPath(triangle(x, y + s * 0.1, s * 0.5, s * 0.8, true));
      painter.drawPath(triangle(x + s * 0.5, y + s * 0.1, s * 0.5, s * 0.8, true));
      break;
    case Glyph::Guide: {
      // A programme list: a bullet and a line per row.
      const double row = s / 3.0, bar = s * 0.16;
      for (int i = 0; i < 3; ++i) {
        const double cy = y + row * i + row / 2;
        painter.drawEllipse(QPointF(x + bar / 2, cy), bar / 2, bar / 2);
        painter.drawRoundedRect(QRectF(x + bar * 1.8, cy - bar / 2, s - bar * 1.8, bar), bar / 2, bar / 2);
      }
      break;
    }
  }
  painter.restore();
}

QIcon icon(Glyph glyph) { return QIcon(new GlyphEngine(glyph)); }

}  // namespace TransportIcons
