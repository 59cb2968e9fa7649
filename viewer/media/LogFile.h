// Diagnostic lines appended to "tmp.log" in the current folder.
#pragma once

namespace VidarinCore {

void logLine(const char* text);

}  // namespace VidarinCore
