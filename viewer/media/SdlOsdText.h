// On-screen text: bold green letters near the top-left corner of the picture, drawn after the
// picture and before the frame is shown.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

#include "viewer/media/Letterbox.h"

namespace VidarinCore {

class SdlOsdText {
 public:
  SdlOsdText() = default;
  ~SdlOsdText();
  SdlOsdText(const SdlOsdText&) = delete;
  SdlOsdText& operator=(const SdlOsdText&) = delete;

  // Draws `text` sized and placed for the picture rectangle; the font is made on first use.
  void draw(SDL_Renderer* renderer, const Rect& picture, const std::string& text);
  // Forgets the font and the texture (the window changed; the next drawing remakes them).
  void drop();
  int fontHeight() const { return height_; }

 private:
  TTF_Font* font_ = nullptr;
  int height_ = 0;
  SDL_Texture* texture_ = nullptr;
  SDL_Renderer* textureOwner_ = nullptr;
  std::string textureText_;
  int textureW_ = 0;
  int textureH_ = 0;
};

}  // namespace VidarinCore
