// Prints a name the shell and the viewer agree on, for the bench's scripts: they take it from here
// instead of spelling it a second time.
//
// usage: kelvo-bench-viewer-contract recording-folder-variable     the viewer's recording folder variable
//        kelvo-bench-viewer-contract recording-working-file N      the working file of recording N
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "winmsg/ViewerContract.h"

int main(int argc, char** argv) {
  if (argc == 2 && !std::strcmp(argv[1], "recording-folder-variable")) {
    std::puts(winmsg::kRecordingFolderVariable);
    return 0;
  }
  if (argc == 3 && !std::strcmp(argv[1], "recording-working-file")) {
    char* end = nullptr;
    const long long number = std::strtoll(argv[2], &end, 10);
    if (end != argv[2] && *end == '\0') {
      std::puts(winmsg::recordingWorkingName(number).c_str());
      return 0;
    }
  }
  std::fprintf(stderr, "usage: %s recording-folder-variable | recording-working-file N\n", argv[0]);
  return 2;
}
