// libFuzzer target: the streaming server's session reading the input as a viewer's commands.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "headend/rvsd/RvsSession.h"
#include "headend/rvsd/TitleCatalogue.h"

namespace {

// Written whole before the session reads: it must fit the socket pair's buffer.
constexpr std::size_t kMaxCommands = 64 * 1024;

const kelvo::rvsd::TitleCatalogue& catalogue() {
  // `./kelvo fuzz` makes the tests' small clip into KELVO_FUZZ_MEDIA: served as a title and as the
  // channel "live", so opens, seeks and trick play reach real media. Without it nothing is served
  // and an open is answered with the end of the stream (the replay in the normal build).
  static const kelvo::rvsd::TitleCatalogue titles = [] {
    const char* media = std::getenv("KELVO_FUZZ_MEDIA");
    const std::string root = media != nullptr && media[0] != '\0' ? media : "/nonexistent-kelvo-media";
    return kelvo::rvsd::TitleCatalogue(root, {{"live", root + "/clip_small.mp4"}});
  }();
  return titles;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxCommands) return 0;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) __builtin_trap();
  std::size_t at = 0;
  while (at < size) {
    const ssize_t sent = ::send(fds[1], data + at, size - at, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;  // libFuzzer's time-out alarm
    if (sent <= 0) __builtin_trap();
    at += static_cast<std::size_t>(sent);
  }
  ::shutdown(fds[1], SHUT_WR);
  {
    kelvo::rvsd::RvsSession session(fds[0], "fuzz", catalogue(), 0);  // owns and closes fds[0]
    session.run();
  }
  ::close(fds[1]);
  return 0;
}
