// kelvo-rvsd with many viewers, hostile clients and a capped sending rate.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "tests/support/RvsdServer.h"
#include "tests/support/ReadWithin.h"
#include "viewer/rvs/RVSReceiverEngine.h"

namespace {

using namespace std::chrono_literals;
using RVSReceiver::RVSReceiverEngine;
using ServerCore::RVSPacket;

// The server sends this many seconds before the live position at once.
constexpr double kLiveBurst = 6.0;

// Reads a title to its end-of-stream mark; the number of video units, or -1 on failure.
int countVideoToEnd(RVSReceiverEngine& engine) {
  int video = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    RVSPacket packet;
    if (rvstest::readWithin(engine, packet) != 1) return -1;
    if (packet.video()) ++video;
    if (packet.info() && packet.info()->endOfStream()) return video;
  }
  return -1;
}

int connectRaw(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when the server closes `fd` within 20 s (reading and dropping whatever it sends first).
bool serverHangsUp(int fd) {
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) != 1) continue;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
  }
  return false;
}

class RvsdClients : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kelvotest::makeSampleMedia({"clip_small"})); }
};

TEST_F(RvsdClients, ServesManyViewersAtOnce) {
  kelvotest::RvsdServer server({"--root", kelvotest::sampleMediaDir(), "--port", "0"});
  ASSERT_GT(server.port(), 0) << server.output();
  constexpr int kViewers = 8;
  std::vector<int> frames(kViewers, 0);
  std::vector<std::thread> viewers;
  for (int i = 0; i < kViewers; ++i) {
    viewers.emplace_back([&, i] {
      RVSReceiverEngine engine;
      if (engine.open(server.address("/clip_small").c_str(), 0) == 1) frames[static_cast<std::size_t>(i)] = countVideoToEnd(engine);
    });
  }
  for (std::thread& t : viewers) t.join();
  for (int i = 0; i < kViewers; ++i) EXPECT_EQ(frames[static_cast<std::size_t>(i)], 200) << "viewer " << i;
}

TEST_F(RvsdClients, GarbageAndBrokenClientsCostOnlyTheirOwnConnection) {
  kelvotest::RvsdServer server({"--root", kelvotest::sampleMediaDir(), "--port", "0"});
  ASSERT_GT(server.port(), 0) << server.output();
  // A viewer that is streaming while the others misbehave.
  RVSReceiverEngine viewer;
  ASSERT_EQ(viewer.open(server.address("/clip_small").c_str(), 0), 1);
  RVSPacket first;
  ASSERT_EQ(rvstest::readWithin(viewer, first), 1);

  std::mt19937 random(5);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const int fd = connectRaw(server.port());
    ASSERT_GE(fd, 0);
    std::vector<std::uint8_t> garbage(static_cast<std::size_t>(random() % 2000 + 1));
    for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
    garbage[0] = 0x02;  // a command header, so the parse gets past the first byte
    ::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL);
    if (round % 2 == 0) {
      ::close(fd);  // gone mid-packet
    } else {
      EXPECT_TRUE(serverHangsUp(fd)) << "a client sending garbage is disconnected";
      ::close(fd);
    }
  }
  // Half an open command, then the client vanishes.
  const int half = connectRaw(server.port());
  const std::uint8_t partial[] = {0x12, 0x11, 0x18, '/', 'c', 'l'};
  ::send(half, partial, sizeof partial, MSG_NOSIGNAL);
  ::close(half);

  EXPECT_EQ(countVideoToEnd(viewer), 200) << "the streaming viewer is untouched";
  RVSReceiverEngine late;
  ASSERT_EQ(late.open(server.address("/clip_small").c_str(), 0), 1);
  EXPECT_EQ(countVideoToEnd(late), 200) << "and the server still serves new viewers";
}

TEST_F(RvsdClients, RateCapSlowsTheStreamDown) {
  constexpr int kKbps = 400;  // 50 KB/s, about a third of what the sample title needs
  kelvotest::RvsdServer server({"--root", kelvotest::sampleMediaDir(), "--port", "0", "--rate", std::to_string(kKbps)});
  ASSERT_GT(server.port(), 0) << server.output();
  RVSReceiverEngine engine;
  ASSERT_EQ(engine.open(server.address("/clip_small").c_str(), 0), 1);
  const auto started = std::chrono::steady_clock::now();
  std::int64_t bytes = 0;
  constexpr std::int64_t kWanted = 150'000;
  while (bytes < kWanted) {
    RVSPacket packet;
    ASSERT_EQ(rvstest::readWithin(engine, packet), 1);
    for (const auto* unit : {packet.video(), packet.audio()}) {
      if (unit) bytes += unit->length();
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Only a lower bound: a loaded machine can make it slower, never faster than the cap.
  const double floor = (kWanted - 32'000) / (kKbps * 1000.0 / 8.0);
  EXPECT_GE(seconds, floor) << bytes << " bytes in " << seconds << " s";
}

TEST_F(RvsdClients, LiveChannelBurstsThenFollowsTheClock) {
  kelvotest::RvsdServer server(
      {"--root", kelvotest::sampleMediaDir(), "--port", "0", "--live", "chan=" + kelvotest::sampleMediaDir() + "/clip_small.mp4"});
  ASSERT_GT(server.port(), 0) << server.output();
  RVSReceiverEngine engine;
  const auto opened = std::chrono::steady_clock::now();
  ASSERT_EQ(engine.open(server.address("/chan").c_str(), 0), 1);
  RVSPacket info;
  ASSERT_EQ(rvstest::readWithin(engine, info), 1);
  ASSERT_NE(info.info(), nullptr);
  ASSERT_LT(info.info()->programme()->duration(), 0.0);
  const double timeBase = info.info()->video()->timeBase();
  // Media seconds received (newest presentation time minus the first) against wall seconds.
  std::optional<double> first;
  double newest = 0.0;
  double spanAt3s = 0.0;
  for (;;) {
    RVSPacket packet;
    ASSERT_EQ(rvstest::readWithin(engine, packet), 1);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - opened).count();
    if (!packet.video()) continue;
    const double at = packet.video()->timestamp() * timeBase;
    if (!first) first = at;
    newest = std::max(newest, at);
    const double span = newest - *first;
    // Never ahead of the live position: the burst plus real time (a second of slack for B-frames).
    ASSERT_LE(span, kLiveBurst + wall + 1.0) << "at " << wall << " s";
    if (wall <= 3.0) spanAt3s = span;
    if ((wall > 6.0 && span >= 8.0) || wall > 25.0) break;
  }
  EXPECT_GE(spanAt3s, 4.0) << "the last seconds before the live position come at once";
  EXPECT_GE(newest - *first, 8.0) << "the channel loops past the end of its 8-second file";
}

}  // namespace
