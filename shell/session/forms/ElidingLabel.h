// A one-line label that shortens a text too long for it with an ellipsis, keeping the whole text.
#pragma once

#include <QLabel>

class ElidingLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidingLabel(QWidget* parent = nullptr) : QLabel(parent) {}

  // A long title must not push the labels beside it out of the bar.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
