// The controller's picture and sound outputs, chosen by name from a small table: the shell's
// window and the sound device ("sdl"), or nothing at all ("null": tests and headless runs).
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "viewer/media/SoundSink.h"
#include "viewer/media/VideoSink.h"

namespace VidarinCore {

struct Outputs {
  std::unique_ptr<VideoSink> video;
  std::unique_ptr<SoundSink> sound;
};

// The environment variable that chooses the outputs of a viewer process; unset means "sdl".
constexpr const char* kOutputsVariable = "KELVO_VIEWER_OUTPUTS";

// Outputs of that name; nothing for a name the table does not know.
std::optional<Outputs> makeOutputs(std::string_view name);
// The outputs the environment asks for; an unknown name falls back to "sdl" (the shell never sets one).
Outputs outputsFromEnvironment();
// Start-up work of those outputs that needs no window, done by a viewer standing by so that its
// first picture does not wait for it (for "sdl": SDL's video subsystem and its X connection).
void prepareOutputsFromEnvironment();

}  // namespace VidarinCore
