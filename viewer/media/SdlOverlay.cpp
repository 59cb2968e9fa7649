// The volume, digits and statistics texts drawn with SDL_ttf on translucent boxes.
#include "viewer/media/SdlOverlay.h"

#include <algorithm>

#include "viewer/media/SdlFonts.h"

namespace VidarinCore {

// Columns of the statistics line up in a fixed-width face.
const char* const SdlOverlay::kMono[] = {
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    nullptr,
};
const char* const SdlOverlay::kSansBold[] = {
    "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    nullptr,
};

namespace {
// Text sizes as shares of the picture's height, with a floor that stays legible in a small window.
constexpr int kStatisticsShare = 40;
constexpr int kStatisticsMinimum = 11;
constexpr int kVolumeShare = 14;
constexpr int kDigitsShare = 6;
constexpr int kMinimum = 12;
constexpr int kRecordingShare = 24;
// The box behind a text: black at two thirds opacity darkens even yellow or white enough for light
// text, and still lets the picture show through.
constexpr Uint8 kBoxAlpha = 170;
}  // namespace

SdlOverlay::~SdlOverlay() { drop(); }

void SdlOverlay::drop() {
  statistics_.release();
  digits_.release();
  volume_.release();
  recording_.release();
}

void SdlOverlay::Item::release() {
  if (texture) SDL_DestroyTexture(texture);
  texture = nullptr;
  owner = nullptr;
  rendered.clear();
  if (font) TTF_CloseFont(font);
  font = nullptr;
  fontSize = 0;
  box = {};
}

bool SdlOverlay::Item::prepare(SDL_Renderer* renderer, const std::string& text, int size) {
  if (!font || fontSize != size) {
    if (texture) SDL_DestroyTexture(texture);
    texture = nullptr;
    if (font) TTF_CloseFont(font);
    font = nullptr;
    font = openFirstFont(fontFiles, size);
    if (!font) return false;
    fontSize = size;
  }
  if (texture && owner == renderer && rendered == text) return true;
  if (texture) SDL_DestroyTexture(texture);
  texture = nullptr;
  // Wrap width 0: lines break at the text's own newlines only.
  SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), colour, 0);
  if (!s) return false;
  texture = SDL_CreateTextureFromSurface(renderer, s);
  w = s->w;
  h = s->h;
  SDL_FreeSurface(s);
  if (!texture) return false;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  owner = renderer;
  rendered = text;
  return true;
}

void SdlOverlay::drawItem(SDL_Renderer* renderer, Item& item, const std::string& text, int size, int x, int y,
                          Anchor anchor) {
  item.box = {};
  if (text.empty() || !item.prepare(renderer, text, size)) return;
  const int pad = std::max(2, size / 3);
  const int boxW = item.w + 2 * pad, boxH = item.h + 2 * pad;
  int left = x, top = y;
  if (anchor == Anchor::TopRight) left = x - boxW;
  if (anchor == Anchor::BottomRight) {
    left = x - boxW;
    top = y - boxH;
  }
  if (anchor == Anchor::BottomCentre) {
    left = x - boxW / 2;
    top = y - boxH;
  }
  const SDL_Rect box{left, top, boxW, boxH};
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, kBoxAlpha);
  SDL_RenderFillRect(renderer, &box);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
  const SDL_Rect at{left + pad, top + pad, item.w, item.h};
  SDL_RenderCopy(renderer, item.texture, nullptr, &at);
  item.box = {left, top, left + boxW, top + boxH};
}

void SdlOverlay::draw(SDL_Renderer* renderer, const Rect& r) {
  if (text_.empty() || !renderer || r.height() <= 0 || !sdlTtfReady()) return;
  const int h = r.height();
  // Below the trick-play text's line, so both can be on the picture at once.
  const int statisticsTop = osdTextY(r) + osdFontHeight(r) + osdFontHeight(r) / 2;
  drawItem(renderer, statistics_, text_.statistics, std::max(kStatisticsMinimum, h / kStatisticsShare), osdTextX(r),
           statisticsTop, Anchor::TopLeft);
  drawItem(renderer, digits_, text_.digits, std::max(kMinimum, h / kDigitsShare), r.right - r.width() / 20,
           osdTextY(r), Anchor::TopRight);
  // The recording's mark in the corner the trick-play text and the digits leave free.
  drawItem(renderer, recording_, text_.recording, std::max(kMinimum, h / kRecordingShare), r.right - r.width() / 40,
           r.bottom - h / 30, Anchor::BottomRight);
  drawItem(renderer, volume_, text_.volume, std::max(kMinimum, h / kVolumeShare), r.left + r.width() / 2,
           r.bottom - h / 10, Anchor::BottomCentre);
}

}  // namespace VidarinCore
