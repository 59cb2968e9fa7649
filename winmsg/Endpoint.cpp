// Unix datagram sockets standing in for window handles: bind, post, and credential-checked reads.
#include "winmsg/Endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <shared_mutex>

namespace winmsg {

namespace {

// Writes v least significant byte first, so 0x0102 becomes the bytes 02 01 followed by six zeros.
void putLe64(unsigned char* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint64_t getLe64(const unsigned char* p) {
  std::uint64_t v = 0;
  // Walks from byte 7 down to byte 0, shifting left each time, so byte 0 lands lowest; this undoes
  // putLe64.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

bool fillAddress(Handle h, sockaddr_un& addr) {
  std::string path = endpointPath(h);
  // The test is >= because the terminating NUL copied below needs its own byte in sun_path.
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// One sending socket for the whole process; sendto on it is safe from any thread.
int senderSocket() {
  // A function-local static is created once, even under concurrent first calls; if socket() fails,
  // -1 is kept and every later send() fails.
  static const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  return fd;
}

// Posts hold it shared; postFinal() holds it alone, so no post is half-way while it closes posting.
std::shared_mutex postingLock;
// Guarded by postingLock; it is set only by postFinal() and never cleared.
bool postingClosed = false;

// Handle 0 means no window and is refused. MSG_DONTWAIT turns a full receiver queue into a failure
// instead of a wait. The result is true only when all kWireSize bytes went out.
bool send(Handle to, MessageId message, std::int64_t wParam, std::int64_t lParam) {
  if (to == 0) return false;
  sockaddr_un addr;
  if (!fillAddress(to, addr)) return false;
  unsigned char buf[kWireSize];
  encode(Message{message, wParam, lParam}, buf);
  int fd = senderSocket();
  if (fd < 0) return false;
  ssize_t n = ::sendto(fd, buf, sizeof buf, MSG_DONTWAIT | MSG_NOSIGNAL,
                       reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  return n == static_cast<ssize_t>(sizeof buf);
}

}  // namespace

// Signed fields go through two's-complement casts, so a wParam of -1 is sent as eight 0xff bytes
// and decode() turns it back into -1.
void encode(const Message& m, unsigned char out[kWireSize]) {
  putLe64(out, m.message);
  putLe64(out + 8, static_cast<std::uint64_t>(m.wParam));
  putLe64(out + 16, static_cast<std::uint64_t>(m.lParam));
}

Message decode(const unsigned char in[kWireSize]) {
  return Message{getLe64(in), static_cast<std::int64_t>(getLe64(in + 8)),
                 static_cast<std::int64_t>(getLe64(in + 16))};
}

std::string endpointDir() {
  std::string dir;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty XDG_RUNTIME_DIR counts as unset.
  if (runtime && *runtime) {
    dir = std::string(runtime) + "/kelvo";
  } else {
    dir = "/tmp/kelvo-" + std::to_string(::getuid());
  }
  // An existing folder is checked by Endpoint::create(), not here: posting needs no ownership.
  ::mkdir(dir.c_str(), 0700);
  return dir;
}

std::string endpointPath(Handle h) { return endpointDir() + "/" + std::to_string(h); }

bool post(Handle to, MessageId message, std::int64_t wParam, std::int64_t lParam) {
  // The shared lock lets posts from many threads run together while still excluding postFinal().
  std::shared_lock lock(postingLock);
  return !postingClosed && send(to, message, wParam, lParam);
}

bool postFinal(Handle to, MessageId message, std::int64_t wParam, std::int64_t lParam) {
  // The exclusive lock waits for posts already under way. The flag is set even if the send below
  // fails, so posting closes either way.
  std::unique_lock lock(postingLock);
  if (postingClosed) return false;
  postingClosed = true;
  return send(to, message, wParam, lParam);
}

std::unique_ptr<Endpoint> Endpoint::create() {
  std::string dir = endpointDir();
  struct stat st;
  // Refuse a folder that another user owns or can enter: its endpoints could be spoofed.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0) {
    return nullptr;
  }
  std::random_device rd;
  std::mt19937 gen(rd());
  // Starts at 1 because 0 means no window.
  std::uniform_int_distribution<Handle> pick(1, 0x7fffffff);
  // A taken handle (EADDRINUSE) is retried with a fresh socket, up to 64 times. Any other bind
  // error ends the attempt.
  for (int attempt = 0; attempt < 64; ++attempt) {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return nullptr;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
    Handle h = pick(gen);
    sockaddr_un addr;
    if (!fillAddress(h, addr)) {
      ::close(fd);
      return nullptr;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      return std::unique_ptr<Endpoint>(new Endpoint(fd, h, addr.sun_path));
    }
    int err = errno;
    ::close(fd);
    if (err != EADDRINUSE) return nullptr;
  }
  return nullptr;
}

Endpoint::~Endpoint() {
  ::close(fd_);
  ::unlink(path_.c_str());
}

std::optional<Message> Endpoint::tryRead() {
  for (;;) {
    // One spare byte makes an oversized datagram visible: a 25-byte one yields n == 25 and is
    // dropped.
    unsigned char buf[kWireSize + 1];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    iovec iov{buf, sizeof buf};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    bool fromUs = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
        ucred cred;
        std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
        // A datagram without a credentials message leaves fromUs false and is skipped.
        fromUs = cred.uid == ::getuid();
      }
    }
    if (n != static_cast<ssize_t>(kWireSize) || (msg.msg_flags & MSG_TRUNC) || !fromUs) continue;
    return decode(buf);
  }
}

std::optional<Message> Endpoint::read(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // With a negative timeout this deadline is never read, because wait stays -1 and poll() blocks
  // indefinitely.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    if (auto m = tryRead()) return m;
    // Datagrams that were dropped do not end the wait: poll again for what is left of it.
    int wait = -1;
    if (timeoutMs >= 0) {
      // Rounding up keeps a remainder such as 0.4 ms at 1 ms, so the loop waits once more instead
      // of quitting early.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::nullopt;
      wait = static_cast<int>(left);
    }
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, wait);
    // EINTR just loops, and the remaining time is recomputed from the deadline.
    if (r < 0 && errno != EINTR) return std::nullopt;
  }
}

}  // namespace winmsg
