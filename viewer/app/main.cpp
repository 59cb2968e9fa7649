// kelvo-player1: the stream viewer started by the shell.
#include <cstdio>
#include <cstdlib>

#include "viewer/app/ViewerEntry.h"

int main(int argc, char** argv) {
  int code = VidarinCore::runViewer(argc, argv);
  // The controller's threads may still run: leave without destructors racing with them.
  std::fflush(nullptr);
  std::_Exit(code);
}
