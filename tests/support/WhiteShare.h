// How much of a picture is near white, on a coarse grid: the engine's blank surface, seen where a
// page should be.
#pragma once

#include <QColor>
#include <QImage>

namespace kelvotest {

inline double whiteShare(const QImage& shot) {
  int white = 0, all = 0;
  for (int y = 0; y < shot.height(); y += 24) {
    for (int x = 0; x < shot.width(); x += 24) {
      const QColor c = shot.pixelColor(x, y);
      ++all;
      if (c.red() > 235 && c.green() > 235 && c.blue() > 235) ++white;
    }
  }
  return all ? double(white) / all : 0.0;
}

}  // namespace kelvotest
