// The receiver engine against a scripted loopback server: open request, sequence numbers,
// packet boundaries across receives, failures, and destruction during a connect.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "tests/support/LoopbackPeer.h"
#include "tests/support/ReadWithin.h"
#include "tests/support/RVSPacketSupport.h"
#include "viewer/rvs/RVSReceiverEngine.h"

namespace {

using namespace std::chrono_literals;
using namespace rvstest;
using RVSReceiver::RVSReceiverEngine;
using ServerCore::RVSPacket;

// Builds an rvs address on the IPv4 loopback with the given port and path.
std::string address(int port, const char* path) { return "rvs://127.0.0.1:" + std::to_string(port) + path; }

// Opens /vod on the scripted server and takes the engine's 8-byte open request.
void openAndAccept(LoopbackPeer& server, RVSReceiverEngine& engine) {
  // open() returns 1 without waiting for the server to accept.
  ASSERT_EQ(engine.open(address(server.port(), "/vod").c_str(), 0), 1);
  ASSERT_TRUE(server.accept());
  // Consuming the open request here means later reads start at the first command.
  ASSERT_EQ(server.read(8).size(), 8u);
}

const Bytes kVideo = {0x18, 0x03, 0x00, 0x90, 0x5F, 0x01, 0x00, 0xAA, 0xBB, 0xCC};
const Bytes kEnd = {0x11, 0x08};

// Another scheme is refused with -1, leaving the state Idle and the sequence at 0.
TEST(ReceiverEngine, RefusesOtherSchemes) {
  RVSReceiverEngine engine;
  EXPECT_EQ(engine.open("http://127.0.0.1/live", 0), -1);
  EXPECT_EQ(engine.state(), RVSReceiverEngine::State::Idle);
  EXPECT_EQ(engine.sequence(), 0);
}

struct OpenCase {
  const char* address;  // %d stands for the test server's port where there is one
  int startSeconds;
  Bytes expected;
};

TEST(ReceiverEngine, SendsTheOpenRequestOnConnect) {
  LoopbackPeer server;
  ASSERT_GT(server.port(), 0);
  const std::string port = std::to_string(server.port());
  // The second case also shows that the scheme is matched without regard to case, and that a start
  // of 30 seconds adds leDouble(30.0) to the request.
  const std::vector<OpenCase> cases = {
      {"rvs://127.0.0.1:%d/channel_18", 0, concat({{0x12, 0x11, 0x18}, text("/channel_18")})},
      {"RVS://127.0.0.1:%d/live", 30, concat({{0x12, 0x11, 0x19}, text("/live"), {0x1A}, leDouble(30.0)})},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.address);
    std::string a = c.address;
    // Puts the scripted server's port where %d stands.
    a.replace(a.find("%d"), 2, port);
    RVSReceiverEngine engine;
    std::vector<RVSReceiverEngine::State> states;
    // Records each state change in order, for the comparison after close().
    engine.setStateCallback([&](RVSReceiverEngine::State s) { states.push_back(s); });
    EXPECT_EQ(engine.open(a.c_str(), c.startSeconds), 1);
    ASSERT_TRUE(server.accept());
    EXPECT_EQ(server.read(c.expected.size()), c.expected);
    // The stream answers; the first packet arrives once the engine is streaming.
    ASSERT_TRUE(server.write(kVideo));
    RVSPacket packet;
    // readWithin returns 1 once one complete packet has been read.
    ASSERT_EQ(readWithin(engine, packet), 1);
    EXPECT_EQ(packet.video()->timestamp(), 90000u);
    EXPECT_EQ(engine.serverPort(), server.port());
    engine.close();
    server.closePeer();
    // One open-stream-close cycle passes Connecting, Streaming and Idle; close() also resets the
    // path and port to their defaults.
    EXPECT_EQ(states, (std::vector<RVSReceiverEngine::State>{RVSReceiverEngine::State::Connecting,
                                                              RVSReceiverEngine::State::Streaming,
                                                              RVSReceiverEngine::State::Idle}));
    EXPECT_STREQ(engine.path(), "");
    EXPECT_EQ(engine.serverPort(), RVSReceiverEngine::kDefaultPort);
  }
}

// A missing port and an empty one both give the default 7139.
TEST(ReceiverEngine, DefaultsToPort7139) {
  for (const char* a : {"rvs://127.0.0.1/live", "rvs://127.0.0.1:/live"}) {
    RVSReceiverEngine engine;
    // No server runs here; the test checks only what open() parsed from the address.
    engine.setConnectWaitLimit(0);
    ASSERT_EQ(engine.open(a, 0), 1);
    EXPECT_EQ(engine.serverPort(), 7139);
    EXPECT_STREQ(engine.path(), "/live");
  }
}

TEST(ReceiverEngine, CommandsCarryWrappingSequenceNumbers) {
  LoopbackPeer server;
  RVSReceiverEngine engine;
  ASSERT_NO_FATAL_FAILURE(openAndAccept(server, engine));
  ASSERT_TRUE(server.write(kVideo));
  RVSPacket packet;
  ASSERT_EQ(readWithin(engine, packet), 1);  // streaming from here on

  // After the open request, commands get 2, 3 and 4 in turn, and each is checked byte for byte on
  // the server side.
  EXPECT_EQ(engine.sendSeek(120.0), 2);
  EXPECT_EQ(server.read(11), concat({{0x02, 0x25, 0x1A}, leDouble(120.0)}));
  EXPECT_EQ(engine.sendFastForward(8, 12.0), 3);
  EXPECT_EQ(server.read(13), concat({{0x02, 0x34, 0x21, 0x08, 0x1A}, leDouble(12.0)}));
  EXPECT_EQ(engine.sendRewind(64, 40.0), 4);
  EXPECT_EQ(server.read(13), concat({{0x02, 0x46, 0x21, 64, 0x1A}, leDouble(40.0)}));
  // From 4, eleven seeks reach 15, the twelfth gives 0 and the thirteenth 1: the sequence counts
  // modulo 16.
  int last = 4;
  for (int i = 0; i < 13; ++i) last = engine.sendSeek(1.0);
  EXPECT_EQ(last, 1) << "15 follows 14, 0 follows 15, then 1";
  EXPECT_EQ(engine.sequence(), 1);
}

TEST(ReceiverEngine, PacketsSharingOneReceiveAreReturnedOneByOne) {
  LoopbackPeer server;
  RVSReceiverEngine engine;
  ASSERT_NO_FATAL_FAILURE(openAndAccept(server, engine));
  // Both packets go out in one write, so they can arrive in a single receive.
  ASSERT_TRUE(server.write(concat({kVideo, kEnd})));
  RVSPacket first;
  ASSERT_EQ(readWithin(engine, first), 1);
  EXPECT_NE(first.video(), nullptr);
  // The end of stream is already in the buffer: no new receive (which would block) is needed.
  RVSPacket second;
  ASSERT_EQ(readWithin(engine, second), 1);
  ASSERT_NE(second.info(), nullptr);
  EXPECT_TRUE(second.info()->endOfStream());
}

TEST(ReceiverEngine, PacketSplitOverManyReceivesIsReturnedWhenComplete) {
  LoopbackPeer server;
  RVSReceiverEngine engine;
  ASSERT_NO_FATAL_FAILURE(openAndAccept(server, engine));
  // A video packet whose payload is 65535 bytes, as the assertions below expect.
  Bytes big = {0x18, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00};
  for (int i = 0; i < 65535; ++i) big.push_back(static_cast<std::uint8_t>(i));
  std::thread writer([&] {
    // Chunks of 5000 bytes with 2 ms pauses make the engine assemble the packet over many
    // receives; 65542 bytes take 14 writes.
    for (std::size_t at = 0; at < big.size(); at += 5000) {
      server.write(Bytes(big.begin() + static_cast<std::ptrdiff_t>(at),
                         big.begin() + static_cast<std::ptrdiff_t>(std::min(big.size(), at + 5000))));
      std::this_thread::sleep_for(2ms);
    }
  });
  RVSPacket packet;
  // The read runs while the writer is still sending; the writer is joined before any assertion, so
  // it never outlives big.
  const int result = readWithin(engine, packet);
  writer.join();
  ASSERT_EQ(result, 1);
  ASSERT_EQ(packet.video()->length(), 65535);
  EXPECT_EQ(packet.video()->payload()[65534], static_cast<std::uint8_t>(65534));
}

TEST(ReceiverEngine, ServerCloseAndMalformedDataEndTheStream) {
  // A server that goes away mid-header and a server sending invalid data both make the read fail
  // with -1.
  for (const bool malformed : {false, true}) {
    SCOPED_TRACE(malformed ? "malformed" : "closed");
    LoopbackPeer server;
    RVSReceiverEngine engine;
    ASSERT_NO_FATAL_FAILURE(openAndAccept(server, engine));
    if (malformed) {
      ASSERT_TRUE(server.write({0x02, 0x30, 0x1A}));  // a command with code 0 is never valid
    } else {
      ASSERT_TRUE(server.write({0x18, 0x03}));  // half a header, then the server goes away
      server.closePeer();
    }
    RVSPacket packet;
    EXPECT_EQ(readWithin(engine, packet), -1);
    if (!malformed) {
      // Only after the close does the test also check that no further command can be sent.
      EXPECT_EQ(engine.sendSeek(1.0), -1) << "no command after the connection ended";
    }
  }
}

// The peer's port is freed at the end of the inner scope, so the connect is refused and the read
// must fail well inside the 30 s bound, not wait out the 50 s.
TEST(ReceiverEngine, RefusedConnectionFailsWithoutWaitingAMinute) {
  int port;
  {
    LoopbackPeer closed;  // a port that was just free: nothing listens there any more
    port = closed.port();
  }
  RVSReceiverEngine engine;
  ASSERT_EQ(engine.open(address(port, "/x").c_str(), 0), 1);
  RVSPacket packet;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(readWithin(engine, packet, 50s), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_TRUE(engine.hasError());
  EXPECT_EQ(engine.sendSeek(1.0), -1);
}

// Name lookup fails within open() itself: open() still returns 1, but the error is already set and
// the first read fails.
TEST(ReceiverEngine, UnresolvableHostFailsDuringOpen) {
  RVSReceiverEngine engine;
  ASSERT_EQ(engine.open("rvs://no-such-host.invalid/x", 0), 1);
  EXPECT_TRUE(engine.hasError());
  RVSPacket packet;
  EXPECT_EQ(engine.readPacket(packet), -1);
}

TEST(ReceiverEngine, ConnectWaitEndsAtItsLimit) {
  // A listener with a full backlog drops further handshakes: the connect neither succeeds nor fails.
  LoopbackPeer busy(0);
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(busy.port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  {
    RVSReceiverEngine engine;
    // Once the connect wait limit runs out, the read fails while the state is still Connecting.
    engine.setConnectWaitLimit(50);
    ASSERT_EQ(engine.open(address(busy.port(), "/x").c_str(), 0), 1);
    RVSPacket packet;
    EXPECT_EQ(readWithin(engine, packet), -1);
    EXPECT_EQ(engine.state(), RVSReceiverEngine::State::Connecting);
  }
  // Destroyed while connecting: the destructor cuts the attempt short and the connect thread
  // never reaches the gone engine.
  for (int i = 0; i < 20; ++i) {
    auto engine = std::make_unique<RVSReceiverEngine>();
    engine->open(address(busy.port(), "/x").c_str(), 0);
    // The engine is destroyed on another thread, so a destructor that hangs shows up as a timeout
    // after 20 s instead of blocking the test; twenty rounds give a race more chances to appear.
    auto destroyed = std::async(std::launch::async, [&] { engine.reset(); });
    ASSERT_EQ(destroyed.wait_for(20s), std::future_status::ready);
  }
  // The filler connections are closed only after every engine is gone, so each connect attempt
  // stayed pending.
  for (int fd : fillers) ::close(fd);
}

}  // namespace
