// Listening socket of kelvo-rvsd on POSIX sockets.
#include "headend/rvsd/RvsListener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kelvo::rvsd {

namespace {
// The backlog is the number of connections the kernel holds while they wait for accept().
constexpr int kBacklog = 64;  // viewers start at once when many subscribers tune in together
}

std::string printableAddress(const void* sockaddrStorage) {
  // Any family other than IPv6 is read as IPv4.
  const auto* ss = static_cast<const sockaddr_storage*>(sockaddrStorage);
  char host[INET6_ADDRSTRLEN] = {};
  if (ss->ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(ss);
    inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
    // Ports are stored in network byte order, hence ntohs; the result looks like "[::1]:7139".
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(a->sin6_port));
  }
  const auto* a = reinterpret_cast<const sockaddr_in*>(ss);
  inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
  return std::string(host) + ":" + std::to_string(ntohs(a->sin_port));
}

RvsListener::~RvsListener() {
  if (fd_ >= 0) ::close(fd_);
}

bool RvsListener::listen(const std::string& address, int port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_PASSIVE lets an empty address bind every interface. Only the first result of the lookup is
  // used.
  hints.ai_flags = AI_PASSIVE;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int rc = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    error = "cannot use address '" + address + "': " + gai_strerror(rc);
    return false;
  }
  // This text is only for error messages, in the same bracketed form as boundAddress().
  const std::string wanted = (found->ai_family == AF_INET6 ? "[" + address + "]" : address) + ":" + service;
  fd_ = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  // SO_REUSEADDR lets a restarted server bind the port while old connections still linger in
  // TIME_WAIT.
  if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd_ < 0 || ::bind(fd_, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd_, kBacklog) != 0) {
    error = "cannot listen on " + wanted + ": " + std::strerror(errno);
    ::freeaddrinfo(found);
    return false;
  }
  ::freeaddrinfo(found);
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len);
  // The address is read back from the socket, so port 0 shows the port the kernel picked.
  bound_ = printableAddress(&ss);
  return true;
}

int RvsListener::accept(std::string& peer) {
  for (;;) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    // SOCK_CLOEXEC keeps the socket from being inherited by programs started with exec.
    const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&ss), &len, SOCK_CLOEXEC);
    if (fd >= 0) {
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      peer = printableAddress(&ss);
      return fd;
    }
    // A connection that died in the backlog, or a signal, is no reason to stop serving.
    if (errno != EINTR && errno != ECONNABORTED && errno != EPROTO && errno != EMFILE && errno != ENFILE) {
      return -1;
    }
    // When descriptors run out, it waits 100 ms (100000 µs) before retrying rather than spinning
    // on the same error.
    if (errno == EMFILE || errno == ENFILE) ::usleep(100000);
  }
}

}  // namespace kelvo::rvsd
