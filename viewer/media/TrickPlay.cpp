// Trick-play speeds and their on-screen text.
#include "viewer/media/TrickPlay.h"

#include <cstdio>
#include <cstdlib>

namespace VidarinCore {

namespace {
constexpr int kSpeeds[8] = {0, 2, 4, 8, 16, 24, 32, 64};
constexpr int kSteps = 8;
}  // namespace

int trickSpeed(int step) {
  const int s = std::abs(step);
  return s < kSteps ? kSpeeds[s] : 0;
}

int nextTrickStep(int step) {
  const int next = (std::abs(step) + 1) % kSteps;
  return next == 0 ? 1 : next;
}

std::string trickText(int step) {
  char text[56];  // room the text has always had, terminator included
  std::snprintf(text, sizeof text, step >= 1 ? "Fast Forward %dx" : "Rewind %dx", trickSpeed(step));
  return text;
}

}  // namespace VidarinCore
