// A scripted RVS server for the receiver tests: one IPv4 loopback listener, reads and writes with deadlines.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace rvstest {

class LoopbackPeer {
 public:
  explicit LoopbackPeer(int backlog = 4) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t len = sizeof a;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(listener_, backlog) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return;
    }
    // sin_port comes back in network byte order.
    port_ = ntohs(a.sin_port);
  }
  ~LoopbackPeer() {
    closePeer();
    if (listener_ >= 0) ::close(listener_);
  }
  LoopbackPeer(const LoopbackPeer&) = delete;
  LoopbackPeer& operator=(const LoopbackPeer&) = delete;

  int port() const { return port_; }
  int listenerFd() const { return listener_; }

  // Waits up to 20 s for the engine's connection.
  bool accept() {
    // Returns false when no connection is pending within 20000 ms or poll itself fails.
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 20000) != 1) return false;
    peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    const int one = 1;
    ::setsockopt(peer_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A failed accept4 leaves peer_ negative, so read and write on it then fail.
    return peer_ >= 0;
  }

  // Reads exactly n bytes within 20 s; fewer when the deadline passes or the engine closes.
  std::vector<std::uint8_t> read(std::size_t n) {
    std::vector<std::uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Returns early when the deadline passes or the stream ends, so callers compare the result
    // size with n.
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
      pollfd p{peer_, POLLIN, 0};
      // Short 200 ms polls let the loop recheck the deadline; a poll timeout just goes round
      // again.
      if (::poll(&p, 1, 200) != 1) continue;
      std::uint8_t buffer[4096];
      // Asks for at most what is still missing, so bytes past n stay queued for the next read. For
      // example, n = 10000 asks for 4096, 4096, then 1808.
      const ssize_t got = ::recv(peer_, buffer, std::min(sizeof buffer, n - out.size()), 0);
      // Zero means the engine closed; negative is an error. Both end the loop with what has
      // arrived so far.
      if (got <= 0) break;
      out.insert(out.end(), buffer, buffer + got);
    }
    return out;
  }

  bool write(const std::vector<std::uint8_t>& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      // MSG_NOSIGNAL makes a closed connection return an error instead of raising SIGPIPE. send
      // may take only part of the buffer, hence the loop.
      const ssize_t n = ::send(peer_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  void closePeer() {
    if (peer_ >= 0) ::close(peer_);
    // Resetting to -1 makes a second call, including the one in the destructor, do nothing.
    peer_ = -1;
  }

 private:
  int listener_ = -1;
  int peer_ = -1;
  int port_ = 0;
};

}  // namespace rvstest
