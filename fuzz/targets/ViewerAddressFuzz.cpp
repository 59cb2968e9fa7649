// libFuzzer target: the viewer's stream address parser, with fields of every size down to none.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/rvs/AddressParser.h"

namespace {

// Field sizes from 0 (nothing may be written) to a little past the longest scheme the tests use.
constexpr std::size_t kSmallSizes = 17;
// Bytes after each field that no parse may touch.
constexpr char kCanary = '\x5a';

// One parse into exact-size fields, each followed by canaries.
struct Parse {
  Parse(const char* text, std::size_t size)
      : scheme(size + 2, kCanary), host(size + 2, kCanary), path(size + 2, kCanary), size_(size) {
    result = ZeltoNet::parseAddress(text, scheme.data(), size, host.data(), size, &port, path.data(), size);
    for (const std::vector<char>* field : {&scheme, &host, &path}) {
      if ((*field)[size] != kCanary || (*field)[size + 1] != kCanary) __builtin_trap();
      // A field of no size is left as it was; any other ends within its size.
      if (size == 0) continue;
      if (std::memchr(field->data(), '\0', size) == nullptr) __builtin_trap();
    }
  }
  std::string text(const std::vector<char>& field) const { return size_ == 0 ? std::string() : field.data(); }

  std::vector<char> scheme, host, path;
  int port = 12345;
  int result = 0;

 private:
  std::size_t size_;
};

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The port text the parser keeps, as the viewer's older 20-byte field did.
constexpr std::size_t kPortTextKept = 19;

// The port the text between host and path stands for: -1 without port text, else the leading digits
// of what is kept of it (0 when it has none), no larger than INT_MAX.
int expectedPort(const std::string& between) {
  if (between.size() <= 1) return -1;
  const std::size_t end = std::min(between.size(), 1 + kPortTextKept);
  long long value = 0;
  for (std::size_t i = 1; i < end && between[i] >= '0' && between[i] <= '9'; ++i) {
    value = value * 10 + (between[i] - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

// An accepted address is its fields put back together: scheme "://" host (bracketed or not), the
// port text, then the path, which keeps its leading slash.
void checkSplit(const std::string& text, const std::string& scheme, const std::string& host, int port,
                const std::string& path) {
  if (text.find(':') == std::string::npos) {
    if (scheme != text || !host.empty() || !path.empty() || port != -1) __builtin_trap();
    return;
  }
  std::string prefix = scheme + "://";
  if (!startsWith(text, prefix)) {
    // Only a text that ends before both slashes came may stop short of them.
    if ((text != scheme + ":" && text != scheme + ":/") || !host.empty() || !path.empty() || port != -1) {
      __builtin_trap();
    }
    return;
  }
  if (text.size() > prefix.size() && text[prefix.size()] == '[') {
    prefix += "[" + host;
    if (text.size() > prefix.size()) prefix += "]";
  } else {
    prefix += host;
  }
  if (!path.empty() && path[0] != '/') __builtin_trap();
  if (!startsWith(text, prefix) || prefix.size() + path.size() > text.size() ||
      text.compare(text.size() - path.size(), path.size(), path) != 0) {
    __builtin_trap();
  }
  const std::string between = text.substr(prefix.size(), text.size() - path.size() - prefix.size());
  if (!between.empty() && (between[0] != ':' || between.find('/') != std::string::npos)) __builtin_trap();
  if (port != expectedPort(between)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t small = data[0] % kSmallSizes;
  // The parser reads a C string: the address ends at the first zero byte.
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* text = input.c_str();
  const std::size_t length = std::strlen(text);

  // Fields large enough for the whole text: nothing is cut.
  const Parse whole(text, length + 1);
  if (whole.result != 0 && whole.result != -1) __builtin_trap();
  if (whole.port < -1) __builtin_trap();
  if (whole.result == 0) {
    checkSplit(std::string(text, length), whole.text(whole.scheme), whole.text(whole.host), whole.port,
               whole.text(whole.path));
  }

  // Small fields keep what fits of the same fields; the result and the port do not depend on them.
  const Parse cut(text, small);
  if (cut.result != whole.result || (whole.result == 0 && cut.port != whole.port)) __builtin_trap();
  if (whole.result == 0 && small > 0) {
    const auto keeps = [small](const std::string& kept, const std::string& full) {
      return kept == full.substr(0, small - 1);
    };
    if (!keeps(cut.text(cut.scheme), whole.text(whole.scheme)) || !keeps(cut.text(cut.host), whole.text(whole.host)) ||
        !keeps(cut.text(cut.path), whole.text(whole.path))) {
      __builtin_trap();
    }
  }

  // Without fields, or without a port to fill, the same answer.
  int port = 0;
  if (ZeltoNet::parseAddress(text, nullptr, 0, nullptr, 0, &port, nullptr, 0) != whole.result) __builtin_trap();
  if (whole.result == 0 && port != whole.port) __builtin_trap();
  if (ZeltoNet::parseAddress(text, nullptr, 0, nullptr, 0, nullptr, nullptr, 0) != whole.result) __builtin_trap();
  return 0;
}
