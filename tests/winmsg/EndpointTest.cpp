// Wire form and delivery rules of posted messages.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "winmsg/Endpoint.h"

// Passed to posix_spawn so the spawned script inherits this process's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;

// Sends raw bytes to an endpoint the way any other local process could.
void sendRaw(winmsg::Handle h, const void* data, std::size_t size) {
  // Sends exactly size bytes as one datagram, without encode, so the endpoint's size check can be
  // fed any length.
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = winmsg::endpointPath(h);
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(static_cast<ssize_t>(size), ::sendto(fd, data, size, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  ::close(fd);
}

TEST(WinmsgWire, EncodesThreeLittleEndianFields) {
  unsigned char buf[winmsg::kWireSize];
  winmsg::encode({winmsg::WM_VIEWER_STARTED, -2, 0x0102030405060708}, buf);
  // The three 8-byte fields appear low byte first: -2 becomes 0xfe followed by seven 0xff, and
  // 0x0102030405060708 appears reversed as 8 down to 1.
  const unsigned char expected[24] = {0x64, 0x04, 0, 0, 0, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(0, std::memcmp(buf, expected, sizeof expected));
  // decode must give back exactly the message that was encoded.
  EXPECT_EQ((winmsg::Message{winmsg::WM_VIEWER_STARTED, -2, 0x0102030405060708}), winmsg::decode(buf));
}

TEST(WinmsgEndpoint, PostedMessageArrivesAndWrongSizesAreDropped) {
  auto ep = winmsg::Endpoint::create();
  ASSERT_NE(ep, nullptr);
  ASSERT_GT(ep->handle(), 0u);

  // A datagram of another size, sent straight to the socket, never surfaces.
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = winmsg::endpointPath(ep->handle());
  std::strcpy(addr.sun_path, path.c_str());
  // One byte short of the wire size; the 25-byte datagram below is one byte over. Both are sent
  // before the real post, so if either surfaced, read would return it first.
  char junk[23] = {};
  ASSERT_EQ(23, ::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  char big[25] = {};
  ASSERT_EQ(25, ::sendto(fd, big, sizeof big, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  ::close(fd);

  ASSERT_TRUE(winmsg::post(ep->handle(), winmsg::WM_VIEWER_POSITION, 42, 0));
  // Waits up to 2000 ms; tryRead then finding nothing shows neither odd-sized datagram was queued.
  auto m = ep->read(2000);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ((winmsg::Message{winmsg::WM_VIEWER_POSITION, 42, 0}), *m);
  EXPECT_FALSE(ep->tryRead().has_value());
}

TEST(WinmsgEndpoint, PostToMissingHandleFailsQuietly) {
  // Handle 0 and the handle of a destroyed endpoint both return false rather than failing loudly.
  EXPECT_FALSE(winmsg::post(0, winmsg::WM_CLOSE));
  auto ep = winmsg::Endpoint::create();
  ASSERT_NE(ep, nullptr);
  winmsg::Handle gone = ep->handle();
  ep.reset();
  EXPECT_FALSE(winmsg::post(gone, winmsg::WM_CLOSE));
}

TEST(WinmsgEndpoint, DroppedDatagramsDoNotCutTheWaitShort) {
  auto ep = winmsg::Endpoint::create();
  ASSERT_NE(ep, nullptr);
  char junk[7] = {};
  // The junk wakes the reader and is then dropped; read must keep waiting for the post the other
  // thread sends 100 ms later.
  sendRaw(ep->handle(), junk, sizeof junk);  // wakes the reader, then is dropped
  std::thread later([h = ep->handle()] {
    std::this_thread::sleep_for(100ms);
    winmsg::post(h, winmsg::WM_VIEWER_DURATION, 3600);
  });
  auto m = ep->read(30000);
  later.join();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(3600, m->wParam);

  sendRaw(ep->handle(), junk, sizeof junk);
  auto start = std::chrono::steady_clock::now();
  // With only junk arriving, read returns empty only after about its full 200 ms deadline; 190 ms
  // leaves room for timer slack.
  EXPECT_FALSE(ep->read(200).has_value());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 190ms) << "waits out its deadline";
}

TEST(WinmsgEndpoint, DatagramFromAnotherUserIsDropped) {
  // Changing to another user needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to send as another user";
  auto ep = winmsg::Endpoint::create();
  ASSERT_NE(ep, nullptr);
  // The socket is reached before changing user: the endpoint folder is closed to others, and the
  // kernel stamps each datagram with the sender's credentials at the time of sending.
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, winmsg::endpointPath(ep->handle()).c_str());
  // Connecting before fork gives the child an already connected socket, so it can still send after
  // dropping to another user.
  ASSERT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const uid_t nobody = 65534;
    // Exit codes tell the failures apart: 2 if the identity change fails, 3 on a short send, 0 on
    // success; _exit keeps the child from running the test framework's exit handlers.
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
    unsigned char buf[winmsg::kWireSize];
    winmsg::encode({winmsg::WM_CLOSE, 0, 0}, buf);
    ::_exit(::send(fd, buf, sizeof buf, 0) == static_cast<ssize_t>(sizeof buf) ? 0 : 3);
  }
  ::close(fd);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child could not send as nobody";
  // Sent after the child's WM_CLOSE, so if that had been accepted it would be read before this
  // one.
  ASSERT_TRUE(winmsg::post(ep->handle(), winmsg::WM_VIEWER_PLAY));
  auto m = ep->read(30000);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(winmsg::WM_VIEWER_PLAY, m->message) << "the other user's WM_CLOSE must not surface";
  EXPECT_FALSE(ep->tryRead().has_value());
}

// A Python process speaks the same wire form in both directions, and its junk is dropped too.
TEST(WinmsgEndpoint, PythonPeerRoundTrip) {
  auto ep = winmsg::Endpoint::create();
  ASSERT_NE(ep, nullptr);
  std::string script = KELVO_SOURCE_DIR "/tests/winmsg/kelvo_winmsg.py";
  std::string handle = std::to_string(ep->handle());
  // Runs the script in echo mode with this endpoint's handle as its target.
  const char* argv[] = {"/usr/bin/python3", script.c_str(), "echo", handle.c_str(), nullptr};
  pid_t pid;
  ASSERT_EQ(0, ::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ));
  // The script's first message is WM_USER + 1 with lParam -5, and its wParam carries the script's
  // own handle, used for the reply below.
  auto hello = ep->read(30000);
  ASSERT_TRUE(hello.has_value());
  EXPECT_EQ(winmsg::WM_USER + 1, hello->message);
  EXPECT_EQ(-5, hello->lParam);
  // A message number with the top bit set and a negative wParam check that all 64 bits of each
  // field cross in both directions.
  const winmsg::Message sent{0xfedcba9876543210ull, -2, 0x0102030405060708};
  ASSERT_TRUE(winmsg::post(static_cast<winmsg::Handle>(hello->wParam), sent.message, sent.wParam, sent.lParam));
  auto back = ep->read(30000);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(sent, *back);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(WinmsgEndpoint, NothingIsPostedAfterTheFinalMessage) {
  auto ep = winmsg::Endpoint::create();
  ASSERT_NE(ep, nullptr);
  // In a child: closing posting is for the whole process.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Expects the plain post and the first postFinal to succeed, then a later post and a second
    // postFinal to fail; the && chain stops at the first mismatch and the child exits 1.
    bool ok = winmsg::post(ep->handle(), winmsg::WM_VIEWER_POSITION, 1) &&
              winmsg::postFinal(ep->handle(), winmsg::WM_VIEWER_ACTIVE, 0) &&
              !winmsg::post(ep->handle(), winmsg::WM_VIEWER_POSITION, 2) &&
              !winmsg::postFinal(ep->handle(), winmsg::WM_VIEWER_ACTIVE, 0);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Only the two messages sent up to and including the final one arrive, in the order they were
  // sent.
  EXPECT_EQ((winmsg::Message{winmsg::WM_VIEWER_POSITION, 1, 0}), ep->read(30000));
  EXPECT_EQ((winmsg::Message{winmsg::WM_VIEWER_ACTIVE, 0, 0}), ep->read(30000));
  EXPECT_FALSE(ep->tryRead().has_value());
}

}  // namespace
