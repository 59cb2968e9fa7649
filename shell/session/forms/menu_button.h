// The small window at the top centre whose one button toggles the guide.
#pragma once

#include <QPushButton>
#include <QWidget>

class menu_button : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kOpacity = 150;  // of 255, like the control bar
  static constexpr int kWidthTwips = 3840;  // the window's size; the button fills it
  static constexpr int kHeightTwips = 855;
  static constexpr int kHalfWidthTwips = 1925;  // left of the main window's centre line

  // The window belongs to mainWindow (it floats over it, off the task bar).
  explicit menu_button(QWidget* mainWindow);

  // Left: half the main window's width less 1925 twips; top: a fifteenth of its own height.
  static QPoint placement(const QRect& mainWindow, const QSize& own);
  void placeOver(const QWidget* mainWindow);

  QPushButton* button() const { return button_; }

 signals:
  void clicked();

 private:
  QPushButton* button_;
};
