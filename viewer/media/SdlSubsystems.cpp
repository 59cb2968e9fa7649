// Starts SDL subsystems once per process, from whichever thread needs them first.
#include "viewer/media/SdlSubsystems.h"

#include <SDL.h>

#include <mutex>

namespace VidarinCore {

bool sdlStart(std::uint32_t flags) {
  static std::mutex lock;
  std::lock_guard<std::mutex> g(lock);
  if (SDL_WasInit(flags) == flags) return true;
  return SDL_InitSubSystem(flags) == 0;
}

}  // namespace VidarinCore
