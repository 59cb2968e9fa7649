// The table of output pairs a viewer can run with.
#include "viewer/app/Outputs.h"

#include <cstdlib>

#include "viewer/media/SdlAudioOutput.h"
#include "viewer/media/SdlVideoRenderer.h"

namespace VidarinCore {

namespace {
struct Entry {
  std::string_view name;
  Outputs (*make)();
};

const Entry kTable[] = {
    {"sdl", [] { return Outputs{std::make_unique<SdlVideoRenderer>(), std::make_unique<SdlAudioOutput>()}; }},
    {"null", [] { return Outputs{std::make_unique<NullVideoSink>(), std::make_unique<NullSoundSink>()}; }},
};
}  // namespace

std::optional<Outputs> makeOutputs(std::string_view name) {
  for (const Entry& e : kTable)
    if (e.name == name) return e.make();
  return std::nullopt;
}

Outputs outputsFromEnvironment() {
  const char* name = std::getenv(kOutputsVariable);
  if (name) {
    if (std::optional<Outputs> chosen = makeOutputs(name)) return std::move(*chosen);
  }
  return std::move(*makeOutputs("sdl"));
}

}  // namespace VidarinCore
