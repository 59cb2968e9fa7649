// libFuzzer target: the viewer's RVS receiver reading the input as the stream of a loopback server.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "rvs/RVSPacket.h"
#include "viewer/rvs/RVSReceiverEngine.h"

namespace {

// The whole stream is written before the receiver reads, so it must fit the loopback socket's buffers.
constexpr std::size_t kMaxStream = 48 * 1024;
// More packets than any input of kMaxStream bytes holds (the smallest packet is one byte).
constexpr int kMaxPackets = static_cast<int>(kMaxStream) + 1;

// One listening socket for the whole run; every input is one connection to it.
int listener(int& port) {
  static int fd = -1;
  static int boundPort = 0;
  if (fd < 0) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      __builtin_trap();  // no loopback: nothing this target could test
    }
    boundPort = ntohs(address.sin_port);
  }
  port = boundPort;
  return fd;
}

bool sendAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxStream) return 0;
  int port = 0;
  const int server = listener(port);
  RVSReceiver::RVSReceiverEngine engine;
  const std::string address = "rvs://127.0.0.1:" + std::to_string(port) + "/fuzz";
  if (engine.open(address.c_str(), 0) < 0) __builtin_trap();
  int peer;
  do {
    peer = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
  } while (peer < 0 && errno == EINTR);  // libFuzzer's time-out alarm interrupts the wait
  if (peer < 0) __builtin_trap();
  // The engine polls a connection still being made every 10 ms: waiting here keeps an input to
  // a fraction of that.
  while (engine.state() == RVSReceiver::RVSReceiverEngine::State::Connecting && !engine.hasError()) {
    std::this_thread::yield();
  }
  // The stream ends after the input: the receiver sees the end of the connection, never a reset.
  if (sendAll(peer, data, size)) ::shutdown(peer, SHUT_WR);
  ServerCore::RVSPacket packet;
  int packets = 0;
  while (engine.readPacket(packet) == 1) {
    if (!packet.isComplete() || ++packets > kMaxPackets) __builtin_trap();
    packet.reset();
  }
  engine.close();
  ::close(peer);
  return 0;
}
