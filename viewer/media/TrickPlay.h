// Trick-play speeds and the text shown on the picture while one is in effect.
#pragma once

#include <string>

namespace VidarinCore {

// Times normal speed for steps 1 to 7 (negative steps rewind at the same speeds); 0 otherwise.
int trickSpeed(int step);
// Step after `step` in one direction: 1, 2 ... 7, then 1 again.
int nextTrickStep(int step);
// "Fast Forward %dx" for positive steps, "Rewind %dx" for the others.
std::string trickText(int step);

}  // namespace VidarinCore
