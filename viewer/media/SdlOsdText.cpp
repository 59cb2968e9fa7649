// On-screen text drawn with SDL_ttf in Liberation Sans Bold, green.
#include "viewer/media/SdlOsdText.h"

#include "viewer/media/SdlFonts.h"

namespace VidarinCore {

namespace {
// Liberation Sans has the metrics of the face the text was designed for.
constexpr const char* kFontFiles[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    nullptr,
};
constexpr SDL_Color kGreen = {0, 255, 0, 255};
}  // namespace

SdlOsdText::~SdlOsdText() { drop(); }

void SdlOsdText::drop() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  textureOwner_ = nullptr;
  textureText_.clear();
  if (font_) TTF_CloseFont(font_);
  font_ = nullptr;
  height_ = 0;
}

void SdlOsdText::draw(SDL_Renderer* renderer, const Rect& picture, const std::string& text) {
  if (text.empty() || !renderer || !sdlTtfReady()) return;
  if (!font_) {
    const int h = osdFontHeight(picture);
    if (h <= 0) return;
    font_ = openFirstFont(kFontFiles, h);
    if (!font_) return;
    // The height is the whole cell (ascent plus descent), as the text has always been sized.
    const int cell = TTF_FontHeight(font_);
    if (cell > h) TTF_SetFontSize(font_, h * h / cell > 0 ? h * h / cell : 1);
    height_ = h;
  }
  if (!texture_ || textureOwner_ != renderer || textureText_ != text) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font_, text.c_str(), kGreen);
    if (!s) return;
    texture_ = SDL_CreateTextureFromSurface(renderer, s);
    textureW_ = s->w;
    textureH_ = s->h;
    SDL_FreeSurface(s);
    if (!texture_) return;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    textureOwner_ = renderer;
    textureText_ = text;
  }
  const SDL_Rect at{osdTextX(picture), osdTextY(picture), textureW_, textureH_};
  SDL_RenderCopy(renderer, texture_, nullptr, &at);
}

}  // namespace VidarinCore
