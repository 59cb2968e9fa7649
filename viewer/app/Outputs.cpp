// The table of output pairs a viewer can run with.
#include "viewer/app/Outputs.h"

#include <cstdlib>

#include <SDL.h>

#include "viewer/media/SdlAudioOutput.h"
#include "viewer/media/SdlSubsystems.h"
#include "viewer/media/SdlVideoRenderer.h"

namespace VidarinCore {

namespace {
struct Entry {
  std::string_view name;
  Outputs (*make)();
  void (*prepare)();
};

const Entry kTable[] = {
    {"sdl", [] { return Outputs{std::make_unique<SdlVideoRenderer>(), std::make_unique<SdlAudioOutput>()}; },
     // Not the sound: its subsystem may open the device, which a viewer that never plays must not hold.
     [] { sdlStart(SDL_INIT_VIDEO); }},
    {"null", [] { return Outputs{std::make_unique<NullVideoSink>(), std::make_unique<NullSoundSink>()}; }, [] {}},
};

// The table's entry of that name; nullptr when there is none.
const Entry* entryNamed(std::string_view name) {
  for (const Entry& e : kTable)
    if (e.name == name) return &e;
  return nullptr;
}

const Entry& entryFromEnvironment() {
  const char* name = std::getenv(kOutputsVariable);
  const Entry* chosen = name ? entryNamed(name) : nullptr;
  return chosen ? *chosen : kTable[0];
}
}  // namespace

std::optional<Outputs> makeOutputs(std::string_view name) {
  if (const Entry* e = entryNamed(name)) return e->make();
  return std::nullopt;
}

Outputs outputsFromEnvironment() { return entryFromEnvironment().make(); }

void prepareOutputsFromEnvironment() { entryFromEnvironment().prepare(); }

}  // namespace VidarinCore
