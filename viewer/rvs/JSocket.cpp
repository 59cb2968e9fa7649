// JSocket on POSIX sockets: getaddrinfo resolve, a non-blocking connect on its own thread that
// close() can cut short, and a receive thread built on the toolkit's JThread.
#include "viewer/rvs/JSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace ZeltoNet {

using ZeltoThread::ScopedLock;

JSocket::JSocket() : JSocket(kDefaultBufferSize) {}

JSocket::JSocket(int bufferSize)
    : buffer_(static_cast<std::size_t>(bufferSize > 0 ? bufferSize : kDefaultBufferSize), 0),
      receiveThread_(std::make_unique<ZeltoThread::JThread>(&receiver_)),
      clientMode_(true) {}

JSocket::JSocket(Connected socket)
    : fd_(socket.fd),
      buffer_(kDefaultBufferSize, 0),
      receiveThread_(std::make_unique<ZeltoThread::JThread>(&receiver_)),
      clientMode_(false) {}

JSocket::~JSocket() { close(); }

void JSocket::onError(int code) {
  lastError_ = code;
  if (listener_ && !quiet_) listener_->onError(code);
}

void JSocket::onData(int length) {
  if (listener_) listener_->onData(length);
}

void JSocket::onConnect() {
  if (listener_) listener_->onConnect();
}

void JSocket::start() {
  if (!clientMode_) {
    startReceiving();
    return;
  }
  if (connected_ || connecting_) return;
  close();  // forget what an earlier, finished attempt left behind
  if (resolve() != 0) {
    onError(kConnectFailed);
    return;
  }
  int fd = fd_;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  connectWakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  connecting_ = true;
  connectThread_ = std::thread(&JSocket::connectThreadBody, this, fd, connectWakeFd_, chosen_);
}

int JSocket::resolve() {
  freeAddresses();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  char service[16];
  std::snprintf(service, sizeof service, "%u", static_cast<unsigned>(port_));
  if (::getaddrinfo(host_.c_str(), service, &hints, &addresses_) != 0) {
    addresses_ = nullptr;
    fd_ = -1;
    return -1;
  }
  // Only the first TCP entry is tried: the server announces one address per stream.
  for (addrinfo* a = addresses_; a; a = a->ai_next) {
    if (a->ai_socktype != SOCK_STREAM || a->ai_protocol != IPPROTO_TCP) continue;
    int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) break;
    fd_ = fd;
    chosen_ = a;
    return 0;
  }
  freeAddresses();
  fd_ = -1;
  return -1;
}

void JSocket::connectThreadBody(int fd, int wakeFd, const addrinfo* address) {
  bool ok = ::connect(fd, address->ai_addr, address->ai_addrlen) == 0;
  if (!ok && errno == EINPROGRESS) {
    pollfd waits[2] = {{fd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
    int n;
    do {
      n = ::poll(waits, wakeFd >= 0 ? 2 : 1, -1);
    } while (n < 0 && errno == EINTR);
    if (waits[1].revents & POLLIN) {  // close() gave up on this attempt: nobody to tell
      connecting_ = false;
      return;
    }
    int err = 0;
    socklen_t len = sizeof err;
    ok = n > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
  }
  connecting_ = false;
  if (!ok) {
    onError(kConnectFailed);
    return;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  startReceiving();
}

void JSocket::startReceiving() {
  ScopedLock lock(lock_);
  if (fd_ < 0 || closing_) return;
  if (!receiveThread_) receiveThread_ = std::make_unique<ZeltoThread::JThread>(&receiver_);
  connected_ = true;
  receiveThread_->start();
  onConnect();
}

void JSocket::Receiver::run() {
  owner_.receiveThreadId_ = std::this_thread::get_id();
  owner_.receiveLoop();
}

void JSocket::receiveLoop() {
  while (connected_) {
    ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
    if (n > 0) {
      onData(static_cast<int>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // 0 is the peer's orderly close, or our own shutdown in close(): neither is an error.
      if (n < 0 && connected_) onError(errno);
      connected_ = false;
    }
    std::memset(buffer_.data(), 0, buffer_.size());
  }
}

int JSocket::sendAll(const void* bytes, int length) {
  if (!connected_ || length < 0 || (!bytes && length > 0)) return -1;
  const char* p = static_cast<const char*>(bytes);
  int sent = 0;
  while (sent < length) {
    ssize_t n = ::send(fd_, p + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EPIPE;
      if (!quiet_) onError(err);
      return -1;
    }
    sent += static_cast<int>(n);
  }
  return sent;
}

int JSocket::sendText(const char* text) {
  if (!connected_ || !text) return -1;
  ssize_t n;
  do {
    n = ::send(fd_, text, std::strlen(text), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    if (!quiet_) onError(errno);
    return -1;
  }
  return static_cast<int>(n);
}

void JSocket::wake() {
  ScopedLock lock(lock_);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  if (connectWakeFd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(connectWakeFd_, &one, sizeof one);
  }
}

void JSocket::close() {
  const auto self = std::this_thread::get_id();
  {
    ScopedLock lock(lock_);
    closing_ = true;
    connected_ = false;
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // wakes a recv() blocked on the receive thread
    if (connectWakeFd_ >= 0) {
      std::uint64_t one = 1;
      [[maybe_unused]] ssize_t ignored = ::write(connectWakeFd_, &one, sizeof one);
    }
  }
  // Our own threads are waited for, unless close() runs on one of them (from an event handler).
  if (connectThread_.joinable()) {
    if (connectThread_.get_id() == self) {
      connectThread_.detach();
    } else {
      connectThread_.join();
    }
  }
  if (receiveThread_) {
    if (receiveThreadId_.load() != self) receiveThread_->join();
    receiveThread_.reset();
  }
  receiveThreadId_ = std::thread::id();
  // The descriptor is closed only now that no thread of ours can still use its number.
  ScopedLock lock(lock_);
  int fd = fd_.exchange(-1);
  if (fd >= 0) ::close(fd);
  if (connectWakeFd_ >= 0) {
    ::close(connectWakeFd_);
    connectWakeFd_ = -1;
  }
  freeAddresses();
  closing_ = false;
}

void JSocket::freeAddresses() {
  if (addresses_) ::freeaddrinfo(addresses_);
  addresses_ = nullptr;
  chosen_ = nullptr;
}

}  // namespace ZeltoNet
