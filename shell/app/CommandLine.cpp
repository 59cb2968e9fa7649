// What kelvo-player answers on its command line by itself, before any window: --help and --version.
#include "shell/app/CommandLine.h"

#include <cstring>

#include "shell/app/PlayerHelp.h"  // made from the manual page
#include "shell/session/ShellVersion.h"

namespace {

// The notice GNU programs give under their version: the licence, and that it comes without warranty.
constexpr const char* kLicenceNotice =
    "Copyright (C) 2026 the Kelvo developers\n"
    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

}  // namespace

std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      return CommandLineAnswer{"kelvo-player " + ShellVersion::text().toStdString() + "\n" + kLicenceNotice, 0};
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      return CommandLineAnswer{kPlayerHelp, 0};
    }
  }
  return std::nullopt;
}
