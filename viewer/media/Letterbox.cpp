// Picture geometry: aspect, display size, letterbox, on-screen text placement.
#include "viewer/media/Letterbox.h"

#include <cmath>
#include <cstdint>

namespace VidarinCore {

namespace {
// Nearest integer with halves to the even neighbour, then the bit of value 2 cleared: the sizes
// the picture has always been shown at.
int roundedSize(double v) { return static_cast<int>(std::nearbyint(v)) & ~2; }
}  // namespace

float displayAspect(int width, int height, int sarNum, int sarDen) {
  if (width <= 0 || height <= 0) return 0.0f;
  float aspect = 0.0f;
  if (sarNum != 0 && sarDen != 0) aspect = float(double(sarNum) / sarDen * width / height);
  if (aspect <= 0.0f) aspect = float(double(width) / height);
  return aspect;
}

Size displaySize(int width, int height, float aspect) {
  if (aspect <= 0.0f) return {width, height};
  int dw = roundedSize(height * double(aspect));
  int dh = height;
  if (dw > width) {
    dw = width;
    dh = roundedSize(width / double(aspect));
  }
  return {dw, dh};
}

Rect letterbox(int W, int H, Size d) {
  Rect r{0, 0, W, H};
  if (d.width <= 0 || d.height <= 0 || W <= 0 || H <= 0) return r;
  const std::int64_t fitW = std::int64_t(d.width) * H / d.height;
  const std::int64_t fitH = std::int64_t(d.height) * W / d.width;
  bool horizontal;
  if (std::int64_t(W) * fitH > fitW * H) {
    horizontal = fitH > H;
  } else {
    horizontal = !(fitW > W);
  }
  if (horizontal) {
    const int m = static_cast<int>((W - fitW) / 2);
    r.left += m;
    r.right -= m;
  } else {
    const int m = static_cast<int>((H - fitH) / 2);
    r.top += m;
    r.bottom -= m;
  }
  return r;
}

int osdFontHeight(const Rect& p) { return static_cast<int>((p.height() / 13) * 0.5); }
int osdTextX(const Rect& p) { return p.left + p.width() / 20; }
int osdTextY(const Rect& p) { return p.top + p.height() / 20; }

}  // namespace VidarinCore
