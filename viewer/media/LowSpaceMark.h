// The free space below which the viewer writes nothing more to the disk of its own accord.
#pragma once

#include <cstdint>

namespace VidarinCore {

// The movie cache manager's low-space mark: it warns when the free space, counted in units of
// 1,024,000,000 bytes and rounded (half to even), is below one: up to and including half a unit.
// Its twin is the shell's rule in shell/library/CacheSpaceText (isLow, kWarnUnit); the viewer does
// not link the shell's library, so the number is kept here, once, for the recorder and the store.
constexpr std::int64_t kLowSpaceMarkBytes = 512000000;

}  // namespace VidarinCore
