// Diagnostic lines appended to "tmp.log" in the current folder.
#include "viewer/media/LogFile.h"

#include <cstdio>

namespace VidarinCore {

void logLine(const char* text) {
  if (!text) return;
  if (std::FILE* f = std::fopen("tmp.log", "a+")) {
    std::fputs(text, f);
    std::fputs("\n", f);
    std::fclose(f);
  }
}

}  // namespace VidarinCore
