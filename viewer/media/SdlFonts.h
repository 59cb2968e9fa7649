// SDL_ttf started once for the process, and the first font of a list of files that opens.
#pragma once

#include <SDL_ttf.h>

namespace VidarinCore {

// False when SDL_ttf cannot start: texts are then left out, the picture still shows.
bool sdlTtfReady();
// The first of `files` (ending with nullptr) that opens at this size; nullptr when none does.
TTF_Font* openFirstFont(const char* const* files, int pointSize);

}  // namespace VidarinCore
