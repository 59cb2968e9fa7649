// SDL_ttf started once for the process, and the first font of a list of files that opens.
#include "viewer/media/SdlFonts.h"

#include <mutex>

namespace VidarinCore {

bool sdlTtfReady() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = TTF_Init() == 0; });
  return ok;
}

TTF_Font* openFirstFont(const char* const* files, int pointSize) {
  for (const char* const* f = files; *f; ++f)
    if (TTF_Font* font = TTF_OpenFont(*f, pointSize)) return font;
  return nullptr;
}

}  // namespace VidarinCore
