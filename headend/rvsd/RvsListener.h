// The server's listening socket: bind with clear errors, accept, and the printable bound address.
#pragma once

#include <string>

namespace kelvo::rvsd {

class RvsListener {
 public:
  RvsListener() = default;
  ~RvsListener();
  RvsListener(const RvsListener&) = delete;
  RvsListener& operator=(const RvsListener&) = delete;

  // Binds `address` (IPv4 or IPv6 literal, or a host name) and `port` (0: any free port).
  bool listen(const std::string& address, int port, std::string& error);
  // "127.0.0.1:7139" or "[::1]:7139".
  std::string boundAddress() const { return bound_; }
  // Blocks for the next connection; its socket and the peer's printable address, or -1.
  int accept(std::string& peer);

 private:
  int fd_ = -1;
  std::string bound_;
};

// "host:port" of a socket address, IPv6 in brackets.
std::string printableAddress(const void* sockaddrStorage);

}  // namespace kelvo::rvsd
