// The receiver against a real kelvo-rvsd over loopback: open, read in order, seek, fast forward,
// rewind, live channels, and access units split at the 65,535-byte limit.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "tests/support/LoopbackPeer.h"
#include "tests/support/RVSPacketSupport.h"
#include "tests/support/ReadWithin.h"
#include "tests/support/RvsdServer.h"
#include "viewer/rvs/RVSReceiverEngine.h"

namespace {

using namespace rvstest;
using RVSReceiver::RVSReceiverEngine;
using ServerCore::RVSPacket;

// One received packet, reduced to what the tests look at.
struct Received {
  int sequence = -1;
  bool video = false;
  bool audio = false;
  bool endOfStream = false;
  std::uint32_t timestamp = 0;
  std::vector<std::uint8_t> payload;
};

std::optional<Received> next(RVSReceiverEngine& engine) {
  RVSPacket packet;
  if (readWithin(engine, packet) != 1) return std::nullopt;
  Received r;
  r.sequence = packet.sequence();
  if (auto* unit = packet.video() ? packet.video() : packet.audio()) {
    r.video = packet.video() != nullptr;
    r.audio = !r.video;
    r.timestamp = unit->timestamp();
    r.payload.assign(unit->payload(), unit->payload() + unit->length());
  }
  r.endOfStream = packet.info() != nullptr && packet.info()->endOfStream();
  return r;
}

// NAL unit types of an Annex B access unit.
std::vector<int> nalTypes(const std::vector<std::uint8_t>& au) {
  std::vector<int> types;
  for (std::size_t i = 0; i + 3 < au.size(); ++i) {
    if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
      types.push_back(au[i + 3] & 0x1F);
      i += 2;
    }
  }
  return types;
}

bool isKeyFrame(const std::vector<std::uint8_t>& au) {
  const std::vector<int> types = nalTypes(au);
  return std::find(types.begin(), types.end(), 5) != types.end();
}

// Reads past what an older command still had in flight; from the first packet of `sequence` on,
// every packet must carry it. Returns the packets of the new sequence up to `count` or the end.
std::vector<Received> readSequence(RVSReceiverEngine& engine, int sequence, std::size_t count) {
  std::vector<Received> out;
  for (int guard = 0; guard < 100000 && out.size() < count; ++guard) {
    std::optional<Received> r = next(engine);
    if (!r) {
      ADD_FAILURE() << "stream ended while waiting for sequence " << sequence;
      break;
    }
    if (out.empty() && r->sequence != sequence) continue;  // sent before the command arrived
    EXPECT_EQ(r->sequence, sequence) << "a packet of an older request after the newer one's first";
    out.push_back(*r);
    if (r->endOfStream) break;
  }
  return out;
}

class ReceiverWithServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(kelvotest::makeSampleMedia({"clip_small", "clip_small_ts", "clip_hd"}));
    server_ = new kelvotest::RvsdServer(
        {"--root", kelvotest::sampleMediaDir(), "--port", "0", "--live", "chan=" + kelvotest::sampleMediaDir() + "/clip_small_ts.ts"});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_GT(server_->port(), 0) << server_->output(); }

  // Opens `path` (at `start` seconds) and reads the server's first packet, its information block.
  static void openTitle(RVSReceiverEngine& engine, const std::string& path, RVSPacket& first, int start = 0) {
    ASSERT_EQ(engine.open(server_->address(path).c_str(), start), 1);
    ASSERT_EQ(readWithin(engine, first), 1);
    EXPECT_EQ(first.sequence(), 1);
    ASSERT_NE(first.info(), nullptr);
  }

  static kelvotest::RvsdServer* server_;
};

kelvotest::RvsdServer* ReceiverWithServer::server_ = nullptr;

TEST_F(ReceiverWithServer, OpensSeeksFastForwardsAndRewindsWithSequenceNumbers) {
  RVSReceiverEngine engine;
  RVSPacket first;
  ASSERT_NO_FATAL_FAILURE(openTitle(engine, "/clip_small", first));
  ASSERT_NE(first.info()->programme(), nullptr);
  EXPECT_NEAR(first.info()->programme()->duration(), 8.0, 0.1);
  const auto* video = first.info()->video();
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->timeBaseNum(), 1);
  const double timeBase = video->timeBase();
  EXPECT_GT(timeBase, 0.0);
  EXPECT_EQ(video->integer2(), 320);
  EXPECT_EQ(video->integer3(), 180);
  EXPECT_EQ(video->decoderTimeBaseDen(), 25);
  EXPECT_GT(video->bFrameDelay(), 0) << "the samples carry B-frames";
  ASSERT_GT(video->configLength(), 4);
  EXPECT_EQ(nalTypes({video->config(), video->config() + video->configLength()}), (std::vector<int>{7, 8}))
      << "decoder configuration is Annex B SPS and PPS";
  const auto* audio = first.info()->audio();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->codecSelector(), ServerCore::RVSInfoPackets::RVSAInfoPacket::kCodecAAC);
  EXPECT_EQ(audio->sampleRate(), 48000);

  // Normal play from the start: units of sequence 1, the first video unit a key frame at 0.
  std::vector<Received> start = readSequence(engine, 1, 40);
  ASSERT_EQ(start.size(), 40u);
  const auto firstVideo = std::find_if(start.begin(), start.end(), [](const Received& r) { return r.video; });
  ASSERT_NE(firstVideo, start.end());
  EXPECT_EQ(firstVideo->timestamp, 0u);
  EXPECT_TRUE(isKeyFrame(firstVideo->payload));
  const auto ticks = [&](double seconds) { return static_cast<std::uint32_t>(seconds / timeBase + 0.5); };

  // Seek: restarts at the key frame at or before the position (one every second in the sample).
  ASSERT_EQ(engine.sendSeek(5.0), 2);
  std::vector<Received> seek = readSequence(engine, 2, 20);
  ASSERT_FALSE(seek.empty());
  const auto seekVideo = std::find_if(seek.begin(), seek.end(), [](const Received& r) { return r.video; });
  ASSERT_NE(seekVideo, seek.end());
  EXPECT_EQ(seekVideo->timestamp, ticks(5.0));
  EXPECT_TRUE(isKeyFrame(seekVideo->payload));

  // Fast forward 4x from 2 s: key frames only, forward in time, until the end of the title.
  ASSERT_EQ(engine.sendFastForward(4, 2.0), 3);
  std::vector<Received> forward = readSequence(engine, 3, 100);
  ASSERT_GE(forward.size(), 4u);
  EXPECT_TRUE(forward.back().endOfStream);
  forward.pop_back();
  for (std::size_t i = 0; i < forward.size(); ++i) {
    EXPECT_TRUE(forward[i].video && isKeyFrame(forward[i].payload)) << i;
    if (i > 0) {
      EXPECT_GT(forward[i].timestamp, forward[i - 1].timestamp);
    }
  }
  EXPECT_LE(forward.front().timestamp, ticks(2.0));

  // Rewind 4x from 7 s: key frames walking backwards down to the first one.
  ASSERT_EQ(engine.sendRewind(4, 7.0), 4);
  std::vector<Received> backward = readSequence(engine, 4, 1);
  ASSERT_EQ(backward.size(), 1u);
  while (backward.back().timestamp != 0 && backward.size() < 100) {
    std::optional<Received> r = next(engine);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->sequence, 4);
    backward.push_back(*r);
  }
  ASSERT_GE(backward.size(), 3u);
  std::optional<Received> again = next(engine);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->sequence, 4);
  EXPECT_EQ(again->timestamp, 0u) << "at the start the first key frame comes again, keeping the stream alive";
  for (std::size_t i = 0; i < backward.size(); ++i) {
    EXPECT_TRUE(backward[i].video && isKeyFrame(backward[i].payload)) << i;
    if (i > 0) {
      EXPECT_LT(backward[i].timestamp, backward[i - 1].timestamp);
    }
  }

  // Back to normal speed from the start: the whole title to its end-of-stream mark.
  ASSERT_EQ(engine.sendSeek(0.0), 5);
  std::vector<Received> all = readSequence(engine, 5, 100000);
  ASSERT_FALSE(all.empty());
  EXPECT_TRUE(all.back().endOfStream);
  const auto frames = std::count_if(all.begin(), all.end(), [](const Received& r) { return r.video; });
  EXPECT_EQ(frames, 200) << "8 seconds at 25 frames per second";
}

TEST_F(ReceiverWithServer, StartPositionOpensAtTheKeyFrameAtOrBeforeIt) {
  // Key frames come every second; MPEG-TS has no index, so its search is the harder one.
  for (const char* title : {"/clip_small", "/clip_small_ts"}) {
    for (const int start : {3, 6}) {
      SCOPED_TRACE(std::string(title) + " at " + std::to_string(start));
      RVSReceiverEngine engine;
          RVSPacket info;
      ASSERT_NO_FATAL_FAILURE(openTitle(engine, title, info, start));
      const double timeBase = info.info()->video()->timeBase();
      std::vector<Received> units = readSequence(engine, 1, 10);
      const auto video = std::find_if(units.begin(), units.end(), [](const Received& r) { return r.video; });
      ASSERT_NE(video, units.end());
      EXPECT_TRUE(isKeyFrame(video->payload));
      EXPECT_LE(video->timestamp * timeBase, start + 0.001);
      EXPECT_GT(video->timestamp * timeBase, start - 1.0);
    }
  }
}

TEST_F(ReceiverWithServer, CommandRightAfterOpenStillGetsTheStreamInformation) {
  RVSReceiverEngine engine;
  ASSERT_EQ(engine.open(server_->address("/clip_small").c_str(), 0), 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (engine.state() != RVSReceiverEngine::State::Streaming && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(engine.sendSeek(4.0), 2);
  RVSPacket first;
  ASSERT_EQ(readWithin(engine, first), 1);
  ASSERT_NE(first.info(), nullptr) << "the stream information is never dropped for a newer command";
  EXPECT_NE(first.info()->video(), nullptr);
  EXPECT_EQ(readSequence(engine, 2, 5).size(), 5u);
}

TEST_F(ReceiverWithServer, LargeAccessUnitsArriveAsUnitsWithTheSameTimestamp) {
  RVSReceiverEngine engine;
  RVSPacket info;
  ASSERT_NO_FATAL_FAILURE(openTitle(engine, "/clip_hd", info));
  ASSERT_NE(info.info()->audio(), nullptr);
  EXPECT_EQ(info.info()->audio()->codecSelector(), ServerCore::RVSInfoPackets::RVSAInfoPacket::kCodecAC3);
  std::vector<Received> all = readSequence(engine, 1, 100000);
  ASSERT_TRUE(!all.empty() && all.back().endOfStream);
  // Join consecutive video units of one timestamp, as the viewer does before decoding.
  std::vector<std::vector<std::uint8_t>> accessUnits;
  std::optional<std::uint32_t> lastTimestamp;
  std::size_t split = 0;
  for (const Received& r : all) {
    if (!r.video) continue;
    if (lastTimestamp == r.timestamp) {
      EXPECT_EQ(accessUnits.back().size() % 65535, 0u) << "only a full unit is continued";
      accessUnits.back().insert(accessUnits.back().end(), r.payload.begin(), r.payload.end());
      ++split;
    } else {
      accessUnits.push_back(r.payload);
    }
    lastTimestamp = r.timestamp;
  }
  EXPECT_GT(split, 0u) << "the HD sample has key frames above 64 KB";
  EXPECT_EQ(accessUnits.size(), 50u);
  for (const auto& au : accessUnits) EXPECT_EQ(nalTypes(au).empty(), false);
  EXPECT_GT(accessUnits.front().size(), 65535u);
  EXPECT_TRUE(isKeyFrame(accessUnits.front()));
}

TEST_F(ReceiverWithServer, LiveChannelReportsNegativeDurationAndStreams) {
  RVSReceiverEngine engine;
  RVSPacket info;
  ASSERT_NO_FATAL_FAILURE(openTitle(engine, "/chan", info));
  EXPECT_LT(info.info()->programme()->duration(), 0.0);
  ASSERT_NE(info.info()->audio(), nullptr);
  EXPECT_EQ(info.info()->audio()->codecSelector(), ServerCore::RVSInfoPackets::RVSAInfoPacket::kCodecMP3);
  std::vector<Received> units = readSequence(engine, 1, 30);
  ASSERT_EQ(units.size(), 30u);
  const auto firstVideo = std::find_if(units.begin(), units.end(), [](const Received& r) { return r.video; });
  ASSERT_NE(firstVideo, units.end());
  EXPECT_TRUE(isKeyFrame(firstVideo->payload));
  // A command on a live channel rejoins the live position under the new sequence number.
  ASSERT_EQ(engine.sendSeek(0.0), 2);
  EXPECT_EQ(readSequence(engine, 2, 5).size(), 5u);
}

// A whole session as the server sent it, recorded off the socket, parses to the same packets
// whatever way it is cut.
TEST_F(ReceiverWithServer, RecordedSessionParsesTheSameUnderAnySplit) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  const Bytes open = concat({{0x12, 0x11, 0x18}, text("/clip_small_ts")});
  ASSERT_EQ(::send(fd, open.data(), open.size(), MSG_NOSIGNAL), static_cast<ssize_t>(open.size()));
  Bytes session;
  for (;;) {
    // The stream ends with the end-of-stream mark; the connection stays open for commands.
    const std::vector<std::string> sofar = parseStream(session, {});
    if (!sofar.empty() && sofar.back().find("eos=1") != std::string::npos) break;
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1) << "the server stopped before the end of the title";
    std::uint8_t buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    session.insert(session.end(), buffer, buffer + n);
  }
  ::close(fd);
  const std::vector<std::string> whole = parseStream(session, {});
  EXPECT_GT(whole.size(), 400u);
  std::mt19937 random(17);
  for (int round = 0; round < 20; ++round) {
    const std::vector<std::size_t> cuts = randomCuts(random, session.size(), round % 2 == 0 ? 7 : 20000);
    ASSERT_EQ(parseStream(session, cuts), whole) << "round " << round;
  }
}

TEST_F(ReceiverWithServer, UnknownTitleEndsTheStream) {
  RVSReceiverEngine engine;
  RVSPacket packet;
  ASSERT_NO_FATAL_FAILURE(openTitle(engine, "/../etc/passwd", packet));
  EXPECT_TRUE(packet.info()->endOfStream());
  RVSPacket after;
  EXPECT_EQ(readWithin(engine, after), -1) << "the server hangs up after the end-of-stream mark";
}

}  // namespace
