// The volume, channel digits and statistics texts over the picture, each on a dark translucent box
// so it reads on a bright picture too. Each text is rasterised once, when it changes.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

#include "viewer/media/Letterbox.h"
#include "viewer/media/OnScreenOverlay.h"

namespace VidarinCore {

class SdlOverlay {
 public:
  SdlOverlay() = default;
  ~SdlOverlay();
  SdlOverlay(const SdlOverlay&) = delete;
  SdlOverlay& operator=(const SdlOverlay&) = delete;

  void set(const OverlayText& text) { text_ = text; }
  bool empty() const { return text_.empty(); }
  // Draws what is set over the picture rectangle: the statistics top-left, under the line the
  // trick-play text takes; the digits top-right; the volume low in the middle.
  void draw(SDL_Renderer* renderer, const Rect& picture);
  // Forgets fonts and textures (the output is made again; the next drawing remakes them).
  void drop();

  // Where each item was last drawn, box included (empty when not drawn): for tests.
  Rect statisticsBox() const { return statistics_.box; }
  Rect digitsBox() const { return digits_.box; }
  Rect volumeBox() const { return volume_.box; }
  Rect recordingBox() const { return recording_.box; }

 private:
  struct Item {
    const char* const* fontFiles;
    SDL_Color colour;
    TTF_Font* font = nullptr;
    int fontSize = 0;
    SDL_Texture* texture = nullptr;
    SDL_Renderer* owner = nullptr;
    std::string rendered;
    int w = 0;
    int h = 0;
    Rect box;
    // The texture for `text` at `size` pixels; false when it cannot be made.
    bool prepare(SDL_Renderer* renderer, const std::string& text, int size);
    void release();
  };
  enum class Anchor { TopLeft, TopRight, BottomCentre, BottomRight };
  void drawItem(SDL_Renderer* renderer, Item& item, const std::string& text, int size, int x, int y, Anchor anchor);

  OverlayText text_;
  Item statistics_{kMono, {235, 235, 235, 255}};
  Item digits_{kSansBold, {255, 255, 255, 255}};
  Item volume_{kSansBold, {255, 255, 255, 255}};
  Item recording_{kSansBold, {255, 72, 72, 255}};

  static const char* const kMono[];
  static const char* const kSansBold[];
};

}  // namespace VidarinCore
