// Command-line parsing of the viewer.
#include "viewer/app/CommandLine.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace VidarinCore {

int parseDecimal(const char* text) {
  if (!text) return 0;
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

winmsg::Handle parseHandle(const char* text) {
  int value = parseDecimal(text);
  // Zero, negatives and text without digits all come out as 0, no window.
  return value > 0 ? static_cast<winmsg::Handle>(value) : 0;
}

bool isStandbyCommandLine(int argc, const char* const* argv) {
  return argc == 2 && argv && argv[1] && std::strcmp(argv[1], kStandbyOption) == 0;
}

std::optional<ViewerArguments> parseCommandLine(int argc, const char* const* argv) {
  const int given = argc - 1;
  if (given < 3 || !argv) return std::nullopt;
  ViewerArguments args;
  args.drawingWindow = parseHandle(argv[1]);
  args.notifyWindow = parseHandle(argv[2]);
  // A null third argument counts as an empty URL.
  const char* url = argv[3] ? argv[3] : "";
  if (std::strlen(url) > kMaxUrlLength) {
    args.urlTooLong = true;
  } else {
    args.url = url;
  }
  // Six or more arguments read neither start nor prebuffer: both keep their defaults.
  if (given == 4 || given == 5) args.startSeconds = parseDecimal(argv[4]);
  if (given == 5) args.prebufferSeconds = parseDecimal(argv[5]);
  return args;
}

}  // namespace VidarinCore
