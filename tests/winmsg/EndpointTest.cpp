// Wire form and delivery rules of posted messages.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>

#include "winmsg/Endpoint.h"

namespace {

TEST(WinmsgWire, EncodesThreeLittleEndianFields) {
  unsigned char buf[winmsg::kWireSize];
  winmsg::encode({winmsg::WM_VIEWER_STARTED, -2, 0x0102030405060708}, buf);
  const unsigned char expected[24] = {0x64, 0x04, 0, 0, 0, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff,
                                      0xff, 0xff, 0xff, 0xff, 8, 7, 6, 5, 4, 3, 2, 1};
  EXPECT_EQ(0, std::memcmp(buf, expected, sizeof expected));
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
  char junk[23] = {};
  ASSERT_EQ(23, ::sendto(fd, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  char big[25] = {};
  ASSERT_EQ(25, ::sendto(fd, big, sizeof big, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  ::close(fd);

  ASSERT_TRUE(winmsg::post(ep->handle(), winmsg::WM_VIEWER_POSITION, 42, 0));
  auto m = ep->read(2000);
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ((winmsg::Message{winmsg::WM_VIEWER_POSITION, 42, 0}), *m);
  EXPECT_FALSE(ep->tryRead().has_value());
}

TEST(WinmsgEndpoint, PostToMissingHandleFailsQuietly) {
  EXPECT_FALSE(winmsg::post(0, winmsg::WM_CLOSE));
  auto ep = winmsg::Endpoint::create();
  ASSERT_NE(ep, nullptr);
  winmsg::Handle gone = ep->handle();
  ep.reset();
  EXPECT_FALSE(winmsg::post(gone, winmsg::WM_CLOSE));
}

}  // namespace
