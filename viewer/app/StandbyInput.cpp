// Reading and parsing of a standing-by viewer's arguments.
#include "viewer/app/StandbyInput.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace VidarinCore {

std::optional<std::vector<std::string>> parseStandbyInput(std::string_view text) {
  if (text.size() > kMaxStandbyInput) return std::nullopt;
  std::vector<std::string> args;
  std::size_t from = 0;
  for (;;) {
    const std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) return std::nullopt;  // the last line, or the empty one, is still to come
    if (end == from) return args;
    args.emplace_back(text.substr(from, end - from));
    from = end + 1;
  }
}

std::optional<std::vector<std::string>> readStandbyInput(int fd, const volatile std::sig_atomic_t& stop) {
  sigset_t waiting;
  pthread_sigmask(SIG_SETMASK, nullptr, &waiting);
  sigdelset(&waiting, SIGTERM);
  sigdelset(&waiting, SIGINT);
  sigdelset(&waiting, SIGHUP);
  std::string text;
  char buffer[4096];
  for (;;) {
    if (stop) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    // The signals get through only inside ppoll: one sent before it interrupts it at once.
    const int ready = ::ppoll(&p, 1, nullptr, &waiting);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > kMaxStandbyInput) return std::nullopt;
    if (auto args = parseStandbyInput(text)) return args;
  }
}

}  // namespace VidarinCore
