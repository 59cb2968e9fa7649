// Prebuffer gate and the low-bandwidth notices it drives.
#include "viewer/media/BufferGauge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>


using namespace VidarinCore;

TEST(BufferGauge, CountsStreamTimeUntilTheTargetArrives) {
  BufferGauge g;
  g.setTarget(5000);
  EXPECT_FALSE(g.isBuffering());
  g.arm();
  EXPECT_TRUE(g.isBuffering());
  g.consume(1000);  // the first stamp only starts the count
  EXPECT_EQ(g.remaining(), 5000);
  EXPECT_EQ(g.startLength(), 5000);
  g.consume(3000);
  EXPECT_EQ(g.remaining(), 3000);
  EXPECT_EQ(g.percentRemaining(), 60);
  g.consume(6000);
  EXPECT_FALSE(g.isBuffering());
}

TEST(BufferGauge, ReorderedTimestampsCountOnlyTheAdvanceOfStreamTime) {
  // Decoding order of a stream with B-frames, 40 ms a picture: I0 P120 B40 B80 P240 B160 B200.
  BufferGauge g;
  g.setTarget(5000);
  g.arm();
  for (double ms : {0.0, 120.0, 40.0, 80.0, 240.0, 160.0, 200.0}) g.consume(ms);
  EXPECT_EQ(g.remaining(), 5000 - 240);
}

TEST(BufferGauge, StopOpensTheGateAndForgetsTheLastStamp) {
  BufferGauge g;
  g.setTarget(2000);
  g.arm();
  g.consume(100);
  g.stop();
  EXPECT_FALSE(g.isBuffering());
  g.arm();
  g.consume(50000);  // a fresh period starts counting from its own first stamp
  EXPECT_EQ(g.remaining(), 2000);
}

TEST(BufferGauge, RebufferSoonAfterTheLastOneAsksForMore) {
  struct Case {
    double clock;
    int expected;
  } cases[] = {{10.0, 3000}, {15.0, 6000}, {22.0, 3000}, {27.9, 6000}, {34.0, 3000}};
  BufferGauge g;
  for (const Case& c : cases) {
    g.rebuffer(c.clock);
    EXPECT_EQ(g.remaining(), c.expected) << "at " << c.clock;
  }
}

namespace {
// Feeds 40 ms units until the gate opens; returns the notices in order.
std::vector<int> fill(BufferGauge& g, double& stamp) {
  std::vector<int> notices;
  while (g.isBuffering()) {
    if (auto n = g.account(stamp)) notices.push_back(*n);
    stamp += 40;
  }
  return notices;
}
}  // namespace

TEST(BandwidthMonitor, StartUpIsSilentAndEachRebufferReportsLowThenEnough) {
  struct Case {
    const char* what;
    int target;
    std::vector<std::vector<int>> noticesPerPeriod;  // start-up, then two rebuffers
  } cases[] = {
      {"5 s prebuffer", 5000, {{}, {1, 0}, {1, 0}}},
      // A prebuffer of 1 s or less is never looked at, so the first rebuffer only counts.
      {"1 s prebuffer", 1000, {{}, {}, {1, 0}}},
  };
  for (const Case& c : cases) {
    BufferGauge g;
    g.setTarget(c.target);
    double stamp = 0;
    g.arm();
    double clock = 0;
    for (const auto& expected : c.noticesPerPeriod) {
      EXPECT_EQ(fill(g, stamp), expected) << c.what << ", period " << clock / 20;
      clock += 20.0;
      g.rebuffer(clock);
    }
  }
}

// The command thread's stop() races the reading thread's consume(): a consume that read the gate
// before the stop must not close it again after it. Consuming on an open gate never closes it, so
// any closed gate seen after a stop, with nothing arming in between, is a lost stop.
TEST(BufferGauge, AStopIsNeverUndoneByAConsumeRunningBesideIt) {
  BufferGauge g;
  g.setTarget(1 << 30);
  std::atomic<bool> done{false};
  std::atomic<long> consumed{0};
  std::thread reader([&] {
    double stamp = 0;
    while (!done) {
      g.consume(stamp += 0.001);
      ++consumed;
    }
  });
  int lost = 0;
  for (int round = 0; round < 3000 && lost == 0; ++round) {
    g.arm();
    for (const long seen = consumed; consumed < seen + 2;) std::this_thread::yield();
    g.stop();
    for (const long seen = consumed; consumed < seen + 2;) std::this_thread::yield();
    if (g.isBuffering()) ++lost;
  }
  done = true;
  reader.join();
  EXPECT_EQ(lost, 0) << "a concurrent consume closed the gate again after stop()";
}
