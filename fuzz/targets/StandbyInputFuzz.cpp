// libFuzzer target: a standing-by viewer's arguments, parsed from text and read from a pipe.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "viewer/app/StandbyInput.h"

namespace {

// The pipe is filled before it is read: the input must fit its buffer.
constexpr std::size_t kMaxPiped = 60 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = VidarinCore::parseStandbyInput(text);
  if (parsed) {
    for (const std::string& arg : *parsed) {
      if (arg.empty() || arg.find('\n') != std::string::npos) __builtin_trap();  // one line, never the end mark
    }
  }
  if (size > kMaxPiped) return 0;
  int fds[2];
  if (::pipe(fds) != 0) __builtin_trap();
  for (std::size_t at = 0; at < size;) {
    const ssize_t written = ::write(fds[1], data + at, size - at);
    if (written < 0 && errno == EINTR) continue;  // libFuzzer's time-out alarm
    if (written <= 0) __builtin_trap();
    at += static_cast<std::size_t>(written);
  }
  ::close(fds[1]);
  const volatile std::sig_atomic_t stop = 0;
  const auto read = VidarinCore::readStandbyInput(fds[0], stop);
  ::close(fds[0]);
  // What is read whole is what parses whole: the reader stops at the first complete set.
  if (parsed.has_value() != read.has_value() || (parsed && *parsed != *read)) __builtin_trap();
  return 0;
}
