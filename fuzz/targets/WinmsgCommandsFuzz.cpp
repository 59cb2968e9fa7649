// libFuzzer target: datagrams of any size posted to a message endpoint, read back, and the messages
// handed to the viewer window's procedure.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "viewer/app/ViewerWindow.h"
#include "winmsg/Endpoint.h"
#include "winmsg/MessageLoop.h"

namespace {

// Each datagram is a length byte (modulo this: a little past the wire size, so short, exact and
// long datagrams all come) and that many bytes.
constexpr int kLengthModulus = 40;

// Stands for the viewer's controller and checks every value the procedure hands it.
struct CheckingController {
  void seekTo(int) {}
  void fastForward() {}
  void rewind() {}
  void resumeNormalSpeed() {}
  void setVolume(int level, bool, bool) {
    if (level < 0 || level > 100) __builtin_trap();
  }
  void showChannelDigits(std::int64_t, std::int64_t) {}
  void showStatistics(bool) {}
  void pauseLive() {}
  void stepTimeshift(int seconds) {
    if (seconds < -86400 || seconds > 86400) __builtin_trap();
  }
  void backToLive() {}
  void startRecording(std::int64_t) {}
  void stopRecording() {}
};

winmsg::Endpoint& endpoint() {
  static const std::unique_ptr<winmsg::Endpoint> e = winmsg::Endpoint::create();
  if (!e) __builtin_trap();
  return *e;
}

// A sender of this user, as the other program is.
int sender(sockaddr_un& to) {
  static const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  static sockaddr_un address = [] {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = winmsg::endpointPath(endpoint().handle());
    if (path.size() >= sizeof a.sun_path) __builtin_trap();
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    return a;
  }();
  if (fd < 0) __builtin_trap();
  to = address;
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckingController controller;
  winmsg::MessageLoop* self = nullptr;
  winmsg::MessageLoop loop(endpoint(), [&](const winmsg::Message& m) {
    return VidarinCore::viewerWindowProcedure(controller, *self, m);
  });
  self = &loop;
  sockaddr_un to;
  const int fd = sender(to);
  std::size_t at = 0;
  while (at < size) {
    const std::size_t length = std::min<std::size_t>(data[at] % kLengthModulus, size - at - 1);
    const std::uint8_t* datagram = data + at + 1;
    at += 1 + length;
    ssize_t sent;
    do {
      sent = ::sendto(fd, datagram, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(length)) __builtin_trap();
    const std::optional<winmsg::Message> m = endpoint().tryRead();
    // Only a datagram of the wire size is a message; anything else is dropped unread.
    if (m.has_value() != (length == winmsg::kWireSize)) __builtin_trap();
    if (!m) continue;
    unsigned char again[winmsg::kWireSize];
    winmsg::encode(*m, again);
    if (std::memcmp(again, datagram, winmsg::kWireSize) != 0) __builtin_trap();  // the wire form is lossless
    loop.dispatch(*m);
  }
  return 0;
}
