// What kelvo-player answers on its command line by itself, before any window: --help and --version.
#pragma once

#include <optional>
#include <string>

struct CommandLineAnswer {
  std::string text;  // for standard output
  int exitCode = 0;
};

// The answer for these arguments, or nothing when the shell should start (Qt's own options, such as
// -platform, are left to Qt).
std::optional<CommandLineAnswer> answerCommandLine(int argc, const char* const* argv);
