// The native window libmpv draws the local player's picture into, in the main window or over the whole screen.
#pragma once

#include <QWidget>

#include <functional>

class MpvVideoSurface : public QWidget {
  Q_OBJECT
 public:
  explicit MpvVideoSurface(QWidget* parent = nullptr);
  ~MpvVideoSurface() override;

  // Runs first thing in the destructor, while the native window still exists, so whatever draws
  // into it can stop before it goes.
  std::function<void()> aboutToGo;

 signals:
  // Escape or a double click while the surface fills the screen.
  void leaveFullScreenRequested();
  // Any other key typed while the surface has the focus (its text), and wheel notches over it
  // (positive away from the user): the shell's sound keys work over the local player too.
  void keyTyped(const QString& text);
  void wheelTurned(int notches);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  int wheelRest_ = 0;  // eighths of a degree turned short of a whole notch
};
