// Picture geometry: display aspect, display size, the letterboxed target rectangle in the window,
// and the size and place of the on-screen text inside it.
#pragma once

namespace VidarinCore {

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// Display aspect of a w x h picture with the given sample aspect ratio (0 numerator: square pixels).
float displayAspect(int width, int height, int sarNum, int sarDen);
// The picture's size once its aspect is applied, never wider than the coded width.
Size displaySize(int width, int height, float aspect);
// Largest centred rectangle of the display size's shape inside a window of W x H.
Rect letterbox(int windowWidth, int windowHeight, Size display);
// Pixel height of the on-screen text for a picture rectangle, and where its top-left lies.
int osdFontHeight(const Rect& picture);
int osdTextX(const Rect& picture);
int osdTextY(const Rect& picture);

}  // namespace VidarinCore
