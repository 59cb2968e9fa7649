// JSocket over real loopback connections: connect, receive, orderly close, send, failures, wrap.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "viewer/rvs/JSocket.h"

namespace {

using namespace std::chrono_literals;

// A listening TCP socket on a loopback address, port chosen by the system.
class LoopbackListener {
 public:
  // An address containing a colon is treated as IPv6, any other as IPv4; the zeroed storage leaves
  // the port 0, so the system picks one.
  explicit LoopbackListener(const char* address, int backlog = 4) {
    sockaddr_storage ss{};
    socklen_t len;
    if (std::string(address).find(':') != std::string::npos) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
      a->sin6_family = AF_INET6;
      inet_pton(AF_INET6, address, &a->sin6_addr);
      len = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&ss);
      a->sin_family = AF_INET;
      inet_pton(AF_INET, address, &a->sin_addr);
      len = sizeof *a;
    }
    // On any failure fd_ ends up -1, so ok() is false and a caller can skip the test.
    fd_ = ::socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&ss), len) != 0 || ::listen(fd_, backlog) != 0) {
      closeFd();
      return;
    }
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len);
    port_ = ntohs(ss.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  }
  ~LoopbackListener() { closeFd(); }
  bool ok() const { return fd_ >= 0; }
  int port() const { return port_; }
  // Blocks until a client connects, returning its descriptor, or -1 on failure.
  int accept() { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
  // Resets fd_ to -1, so a later call or the destructor does not close the descriptor twice.
  void closeFd() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Records every event so a test can wait for it.
class RecordingSocket : public ZeltoNet::JSocket {
 public:
  using JSocket::JSocket;
  // close() runs while the mutex, condition variable and recorded data still exist, since members
  // are destroyed only after the destructor body.
  ~RecordingSocket() override { close(); }

  // The base call keeps the default error handling, which the failure test reads back through
  // lastError().
  void onError(int code) override {
    JSocket::onError(code);
    std::lock_guard l(m_);
    errors_.push_back(code);
    cv_.notify_all();
  }
  // Appends exactly length bytes from the receive buffer; the base version is not called.
  void onData(int length) override {
    std::lock_guard l(m_);
    data_.append(receiveBuffer(), static_cast<std::size_t>(length));
    cv_.notify_all();
  }
  void onConnect() override {
    std::lock_guard l(m_);
    connects_++;
    cv_.notify_all();
  }
  // The predicate is evaluated under the lock; after 30 s the wait returns false, so a stuck test
  // fails instead of hanging.
  template <class Pred>
  bool waitFor(Pred pred) {
    std::unique_lock l(m_);
    return cv_.wait_for(l, 30s, [&] { return pred(*this); });
  }
  // Polls isConnected() every 10 ms for up to 3000 rounds, about 30 s; no event marks a
  // disconnect, hence the polling.
  bool waitUntilDisconnected() {
    for (int i = 0; i < 3000 && isConnected(); ++i) std::this_thread::sleep_for(10ms);
    return !isConnected();
  }
  int fd() const { return socketHandle(); }

  std::mutex m_;
  std::condition_variable cv_;
  std::vector<int> errors_;
  std::string data_;
  int connects_ = 0;
};

// Returns 0 if the listener could not be created, since port_ keeps its initial value then.
int unusedPort() {
  LoopbackListener l("127.0.0.1");
  return l.port();  // nothing listens there once l is gone
}

class JSocketConnect : public testing::TestWithParam<const char*> {};

TEST_P(JSocketConnect, ConnectsReceivesAndSeesOrderlyClose) {
  LoopbackListener server(GetParam());
  // A machine without IPv6 loopback skips this case instead of failing it.
  if (!server.ok()) GTEST_SKIP() << "no " << GetParam() << " on this machine";
  RecordingSocket sock;
  sock.setHost(GetParam());
  sock.setPort(server.port());
  sock.start();
  // Accepting before waiting for onConnect works because the kernel completes the handshake on its
  // own.
  int peer = server.accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(sock.waitFor([](auto& s) { return s.connects_ == 1; }));
  EXPECT_TRUE(sock.isConnected());
  ASSERT_EQ(5, ::send(peer, "hello", 5, 0));
  ASSERT_TRUE(sock.waitFor([](auto& s) { return s.data_ == "hello"; }));
  ASSERT_EQ(5, sock.sendText("howdy"));
  char got[5];
  // MSG_WAITALL waits for all five bytes even if they arrive in pieces.
  ASSERT_EQ(5, ::recv(peer, got, 5, MSG_WAITALL));
  EXPECT_EQ("howdy", std::string(got, 5));
  ::close(peer);
  EXPECT_TRUE(sock.waitUntilDisconnected());
  // The peer's close is seen as end of stream: the socket disconnects without an error event.
  EXPECT_TRUE(sock.errors_.empty()) << "an orderly close is not an error";
  // Sending after the disconnect returns -1.
  EXPECT_EQ(-1, sock.sendAll("x", 1));
}

// Test names come from the index, because ":" is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(Families, JSocketConnect, testing::Values("127.0.0.1", "::1"),
                         [](const auto& info) { return std::string(info.index == 0 ? "IPv4" : "IPv6"); });

TEST(JSocket, SendAllDeliversAHundredThousandBytes) {
  LoopbackListener server("127.0.0.1");
  ASSERT_TRUE(server.ok());
  RecordingSocket sock;
  sock.setHost("127.0.0.1");
  sock.setPort(server.port());
  sock.start();
  int peer = server.accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(sock.waitFor([](auto& s) { return s.connects_ == 1; }));
  // Small kernel buffers on both ends and a slow reader: the block cannot go out in one piece.
  int small = 16384;
  ::setsockopt(sock.fd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(peer, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  std::vector<char> block(100000);
  // The i / 251 term stops the byte pattern repeating every 256 bytes, so a chunk delivered out of
  // place or twice changes the comparison.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 251);
  std::vector<char> received;
  // The reader runs concurrently; with small buffers and no reader, sendAll would block once they
  // fill.
  std::thread reader([&] {
    char chunk[1000];
    while (received.size() < block.size()) {
      ssize_t n = ::recv(peer, chunk, sizeof chunk, 0);
      // Stops on end of stream or error; normally the loop ends once all 100000 bytes are in.
      if (n <= 0) break;
      received.insert(received.end(), chunk, chunk + n);
    }
  });
  // sendAll returns the full count only after every byte went out, however many partial sends that
  // took.
  EXPECT_EQ(100000, sock.sendAll(block.data(), static_cast<int>(block.size())));
  reader.join();
  EXPECT_EQ(block, received);
  ::close(peer);
}

struct FailureCase {
  const char* name;
  const char* host;
  int port;  // 0: a port where nothing listens
};

class JSocketFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(JSocketFailure, ReportsCodeTwoAndStaysUnconnected) {
  RecordingSocket sock;
  sock.setHost(GetParam().host);
  // A port of 0 in the row is replaced here by a port where nothing listens.
  sock.setPort(GetParam().port ? GetParam().port : unusedPort());
  sock.start();
  ASSERT_TRUE(sock.waitFor([](auto& s) { return !s.errors_.empty(); }));
  // Refused connection, empty host and negative port all give exactly one error, kConnectFailed.
  EXPECT_EQ(std::vector<int>{ZeltoNet::kConnectFailed}, sock.errors_);
  EXPECT_EQ(ZeltoNet::kConnectFailed, sock.lastError());
  EXPECT_FALSE(sock.isConnected());
  EXPECT_EQ(0, sock.connects_);
  EXPECT_EQ(-1, sock.sendAll("x", 1));
  EXPECT_EQ(-1, sock.sendText("x"));
}

INSTANTIATE_TEST_SUITE_P(Failures, JSocketFailure,
                         testing::Values(FailureCase{"ConnectRefused", "127.0.0.1", 0},
                                         FailureCase{"EmptyHost", "", 80},
                                         FailureCase{"NegativePort", "127.0.0.1", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing a socket that was never started is allowed repeatedly; the default receive buffer holds
// 8192 bytes, and the int constructor sets another size.
TEST(JSocket, CloseOfNeverStartedSocketReturnsAndNoEvents) {
  RecordingSocket sock;
  sock.close();
  sock.close();
  EXPECT_FALSE(sock.isConnected());
  EXPECT_EQ(-1, sock.sendAll("x", 1));
  EXPECT_TRUE(sock.errors_.empty()) << "send without a connection fails quietly";
  EXPECT_EQ(8192, sock.bufferSize());
  EXPECT_EQ(100, RecordingSocket(100).bufferSize());
}

TEST(JSocket, CloseDuringConnectThenStartAgain) {
  // A listener whose backlog is full drops further handshakes, so a connect to it hangs.
  LoopbackListener busy("127.0.0.1", 0);
  ASSERT_TRUE(busy.ok());
  std::vector<int> fillers;
  // Three non-blocking connects fill the queue; their results are not checked.
  for (int i = 0; i < 3; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(busy.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  RecordingSocket sock;
  sock.setHost("127.0.0.1");
  sock.setPort(busy.port());
  sock.start();
  sock.close();  // must not wait for the kernel's connect time-out
  EXPECT_FALSE(sock.isConnected());
  for (int fd : fillers) ::close(fd);

  // The same object is started again after close(); only the port changes, the host set earlier is
  // kept.
  LoopbackListener server("127.0.0.1");
  sock.setPort(server.port());
  sock.start();
  int peer = server.accept();
  ASSERT_GE(peer, 0);
  EXPECT_TRUE(sock.waitFor([](auto& s) { return s.connects_ >= 1 && s.isConnected(); }));
  ::close(peer);
}

TEST(JSocket, WrappedConnectedSocketReceivesAfterStart) {
  LoopbackListener server("127.0.0.1");
  ASSERT_TRUE(server.ok());
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(server.port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, ::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a));
  // Connected wraps a descriptor that is already connected, so start() makes no connect attempt.
  RecordingSocket wrapped(ZeltoNet::JSocket::Connected{server.accept()});
  wrapped.start();
  EXPECT_EQ(1, wrapped.connects_) << "onConnect runs on the caller of start()";
  ASSERT_EQ(3, ::send(client, "abc", 3, 0));
  EXPECT_TRUE(wrapped.waitFor([](auto& s) { return s.data_ == "abc"; }));
  wrapped.close();
  char c;
  // recv returning 0 means the other end closed the connection in an orderly way.
  EXPECT_EQ(0, ::recv(client, &c, 1, 0)) << "close() ends the connection";
  ::close(client);
}

// Default events forward to a listener; errors only when not quiet, but always remembered.
struct Listener : ZeltoNet::JSocketType {
  // Events in the order they arrived.
  std::vector<std::string> events;
  void onError(int code) override { events.push_back("error " + std::to_string(code)); }
  void onData(int length) override { events.push_back("data " + std::to_string(length)); }
  void onConnect() override { events.push_back("connect"); }
};

TEST(JSocket, DefaultEventsForwardToListener) {
  struct Case {
    bool quiet;
    std::vector<std::string> expected;
  } cases[] = {{false, {"error 104", "data 3", "connect"}}, {true, {"data 3", "connect"}}};
  for (const auto& c : cases) {
    ZeltoNet::JSocket sock;
    Listener listener;
    sock.setListener(&listener);
    sock.setQuiet(c.quiet);
    sock.onError(104);
    sock.onData(3);
    sock.onConnect();
    EXPECT_EQ(c.expected, listener.events) << "quiet " << c.quiet;
    // The error code is remembered whether or not the socket is quiet.
    EXPECT_EQ(104, sock.lastError());
  }
}

}  // namespace
