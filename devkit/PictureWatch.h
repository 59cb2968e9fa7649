// When a picture has come to the picture area, seen on the screen as the subscriber sees it: the
// middle of the area sampled on a grid, a picture counted only when it has many colours and is
// unlike what the area showed before the action (the guide or the last picture can stay on the
// screen until something draws over them).
#pragma once

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QVector>

#include <cstdlib>

#include "devkit/EventLoopWaits.h"
#include "shell/app/PlayerAssembly.h"

namespace kelvotest {

class PictureWatch {
 public:
  // A picture has more colours than this (the resting colour alone is one).
  static constexpr int kPictureColours = 20;
  // Every 7th pixel both ways: enough points for a picture, cheap enough to look often.
  static constexpr int kSampleStep = 7;
  // Two looks at a point are the same colour within this much on each channel (video noise).
  static constexpr int kSameColour = 24;

  // The middle of the picture area now: the menu button and the control bar float over its edges.
  static QVector<QRgb> sample(PlayerAssembly& player) {
    mainPlayer& window = player.window();
    const QRect whole = window.h264Screen()->geometry().translated(window.geometry().topLeft());
    const QRect area = whole.adjusted(whole.width() / 5, whole.height() / 5, -whole.width() / 5, -whole.height() / 5);
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    QVector<QRgb> points;
    for (int y = 0; y < shot.height(); y += kSampleStep)
      for (int x = 0; x < shot.width(); x += kSampleStep) points << shot.pixel(x, y);
    return points;
  }

  // Milliseconds since `since` until the viewer plays, the guide has gone and the area shows a
  // picture unlike `before` (any picture when `before` is empty); -1 after the time-out.
  static qint64 untilPicture(PlayerAssembly& player, const QElapsedTimer& since, const QVector<QRgb>& before,
                             int timeoutMs = 30000) {
    const bool shown = waitUntil(
        [&] {
          if (player.guide()->isGuideVisible() ||
              !player.playback().snapshot().holdsProgramme || player.playback().snapshot().paused)
            return false;
          const QVector<QRgb> now = sample(player);
          if (QSet<QRgb>(now.begin(), now.end()).size() <= kPictureColours) return false;
          if (before.size() != now.size()) return true;
          qsizetype changed = 0;
          for (qsizetype i = 0; i < now.size(); ++i) changed += differs(now[i], before[i]) ? 1 : 0;
          return changed * 2 > now.size();
        },
        timeoutMs);
    return shown ? since.elapsed() : -1;
  }

 private:
  static bool differs(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) > kSameColour || std::abs(qGreen(a) - qGreen(b)) > kSameColour ||
           std::abs(qBlue(a) - qBlue(b)) > kSameColour;
  }
};

}  // namespace kelvotest
