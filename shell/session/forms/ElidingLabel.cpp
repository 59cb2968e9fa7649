// A one-line label that shortens a text too long for it with an ellipsis, keeping the whole text.
#include "shell/session/forms/ElidingLabel.h"

#include <QPainter>
#include <QStyle>

QSize ElidingLabel::minimumSizeHint() const {
  return QSize(fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, QLabel::minimumSizeHint().height());
}

void ElidingLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect area = contentsRect();
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
  style()->drawItemText(&p, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
