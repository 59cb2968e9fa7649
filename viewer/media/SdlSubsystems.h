// Starts SDL subsystems once per process, from whichever thread needs them first.
#pragma once

#include <cstdint>

namespace VidarinCore {

// SDL_InitSubSystem behind one process-wide lock; false when the subsystem cannot start.
bool sdlStart(std::uint32_t flags);

}  // namespace VidarinCore
