// Command-line parsing of kelvo-rvsd: every value checked, nothing guessed.
#include "headend/rvsd/ServerOptions.h"

#include <charconv>

#include "headend/rvsd/TitleCatalogue.h"

namespace kelvo::rvsd {

namespace {

// Accepts only a whole decimal int within [low, high], leaving `value` untouched otherwise; an
// empty text, a leading space or '+', trailing characters or a number beyond int range all fail.
// Example: "80x" stops parsing at 'x', so end is not the text's end and the result is false.
bool parseInt(const std::string& text, int low, int high, int& value) {
  int parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) {
    return false;
  }
  value = parsed;
  return true;
}

}  // namespace

const char* usageText() {
  return "usage: kelvo-rvsd --root DIR [--port 7139] [--bind 127.0.0.1] [--rate KBPS] [--live NAME=FILE]...\n"
         "  serves DIR/NAME.{mp4,mkv,ts,...} for rvs://host:port/NAME as on-demand titles and each\n"
         "  --live NAME as a live channel looping FILE; --port 0 picks a free port. The listening\n"
         "  address is printed on stdout as \"kelvo-rvsd listening on ADDR:PORT\".\n";
}

bool parseOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Help is checked before the missing-value check because it is the one flag without a value;
    // the empty `error` tells the caller to print usage on stdout and exit with success.
    if (flag == "-h" || flag == "--help") {
      error = "";
      return false;
    }
    if (i + 1 >= args.size()) {
      error = "missing value after " + flag;
      return false;
    }
    // Every other flag consumes the next argument, and a repeated flag simply overwrites the
    // earlier value.
    const std::string& value = args[++i];
    if (flag == "--root") {
      options.root = value;
    } else if (flag == "--port") {
      if (!parseInt(value, 0, 65535, options.port)) {
        error = "--port needs a number from 0 to 65535, not '" + value + "'";
        return false;
      }
    } else if (flag == "--bind") {
      options.bind = value;
    } else if (flag == "--rate") {
      // The lower bound of 1 means the uncapped default of 0 comes only from leaving --rate out.
      if (!parseInt(value, 1, 10'000'000, options.rateKbps)) {
        error = "--rate needs a positive number of kilobits per second, not '" + value + "'";
        return false;
      }
    } else if (flag == "--live") {
      // Splits at the first '=', so "news=a=b.ts" gives name "news" and file "a=b.ts"; with no '='
      // the npos check rejects the text, and "=FILE" leaves an empty name that isValidName
      // refuses.
      const std::size_t equals = value.find('=');
      const std::string name = value.substr(0, equals);
      if (equals == std::string::npos || equals + 1 == value.size() || !TitleCatalogue::isValidName(name)) {
        error = "--live needs NAME=FILE with a name of letters, digits, '_', '-' and '.', not '" + value + "'";
        return false;
      }
      options.live[name] = value.substr(equals + 1);
    } else {
      error = "unknown option " + flag;
      return false;
    }
  }
  if (options.root.empty()) {
    error = "--root DIR is required";
    return false;
  }
  return true;
}

}  // namespace kelvo::rvsd
