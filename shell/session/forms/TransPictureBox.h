// A fixed picture drawn with one colour left out, so the window behind shows through it.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class TransPictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit TransPictureBox(QWidget* parent = nullptr);

  // The picture is scaled into the box, keeping its proportions.
  void setPicture(const QImage& picture);
  // Pixels of exactly this colour are not drawn; black unless changed.
  void setTransparentColour(const QColor& colour);
  QColor transparentColour() const { return transparent_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();

  QImage picture_;
  QImage shown_;
  QColor transparent_ = Qt::black;
};
