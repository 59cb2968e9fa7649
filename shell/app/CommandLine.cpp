// What kelvo-player answers on its command line by itself, before any window: --help and --version.
#include "shell/app/CommandLine.h"

#include <cstring>

#include "shell/session/ShellVersion.h"

std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      return CommandLineAnswer{"kelvo-player " + ShellVersion::text().toStdString() + "\n", 0};
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return CommandLineAnswer{
          "Usage: kelvo-player [Qt options]\n"
          "The subscriber's TV and video-on-demand player: signs in with provider, user id and\n"
          "password, shows the provider's guide and plays what is chosen.\n"
          "\n"
          "  --help      show this text and leave\n"
          "  --version   show the version and leave\n"
          "\n"
          "Settings: \"zelto.ini\" in the player's settings folder (ZeltoAuthServer.URL names the\n"
          "provider's sign-in server). Environment: QT_QUICK_BACKEND to draw pages with another\n"
          "scene graph backend; QTWEBENGINE_CHROMIUM_FLAGS for the browser engine.\n",
          0};
    }
  }
  return std::nullopt;
}
