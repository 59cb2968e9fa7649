// The viewer's command line: drawing window, notification window, stream URL, start, prebuffer.
#pragma once

#include <optional>
#include <string>

#include "winmsg/Endpoint.h"

namespace VidarinCore {

// The URL buffer holds 259 characters and its terminating zero.
constexpr std::size_t kMaxUrlLength = 259;
// Seconds of stream gathered before decoding starts, unless the command line says otherwise.
constexpr int kDefaultPrebufferSeconds = 5;

struct ViewerArguments {
  winmsg::Handle drawingWindow = 0;
  winmsg::Handle notifyWindow = 0;
  // Empty when the argument was longer than kMaxUrlLength: such a URL is refused like an unusable one.
  std::string url;
  bool urlTooLong = false;
  int startSeconds = 0;
  int prebufferSeconds = kDefaultPrebufferSeconds;  // as given; 0 or negative means the default
};

// Decimal like the C library's atoi (leading blanks, a sign, digits up to the first other
// character; no digits give 0), but saturating instead of overflowing.
int parseDecimal(const char* text);

// A window handle written in decimal; anything that is not a positive number becomes 0 (no window).
winmsg::Handle parseHandle(const char* text);

// The one argument of a viewer started ahead of need: it waits for its real arguments on standard
// input (see StandbyInput.h) and then runs as if started with them.
constexpr const char* kStandbyOption = "--standby";
bool isStandbyCommandLine(int argc, const char* const* argv);

// nullopt when there are fewer than three arguments after the program name. The start position is
// read only with exactly four arguments, start and prebuffer only with exactly five.
std::optional<ViewerArguments> parseCommandLine(int argc, const char* const* argv);

}  // namespace VidarinCore
