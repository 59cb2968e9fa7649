// The viewer's last picture, held in the picture area while no viewer draws there: dimmed with a
// pause mark once a pause has ended the viewer, as it was while one viewer hands over to the next
// (a channel change, a bitrate switch), so neither looks like a stream that died.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

class HeldPicture : public QWidget {
  Q_OBJECT
 public:
  // Of 255: how much of the picture the dimming takes away; the picture stays plainly recognisable.
  static constexpr int kDimAlpha = 110;

  explicit HeldPicture(QWidget* pictureArea);

  // Holds picture (as grabbed from the screen) over the whole picture area. The parts where other
  // windows lay over it (covered, in the area's coordinates) are filled from the picture's rows
  // beside them, so no copy of the control bar or a button stays in the held picture.
  // paused: dimmed with the pause mark; otherwise shown as it was.
  void hold(QImage picture, const QList<QRect>& covered, bool paused = true);
  void release();
  bool holding() const { return isVisible(); }

  // The picture with the covered parts filled; exposed for the tests.
  static QImage withoutCovered(QImage picture, const QList<QRect>& covered);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  bool paused_ = true;
};
