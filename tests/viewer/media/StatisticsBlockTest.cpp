// The statistics block: every line from the counters and facts, the bitrate over the last seconds.
#include "viewer/media/StatisticsBlock.h"

#include <gtest/gtest.h>

using namespace VidarinCore;
using namespace std::chrono_literals;

TEST(StatisticsBlock, LinesFromCountersAndFacts) {
  PlaybackCounters c;
  c.width = 1920;
  c.height = 1080;
  c.queued(10.0);
  c.queued(14.5);
  c.add(c.picturesShown, 250);
  c.add(c.picturesLate, 3);
  c.add(c.picturesDropped, 1);
  const StreamFacts facts{"H.264", "AAC", 48000, "127.0.0.1:7139"};
  StatisticsBlock b;
  const auto t0 = StatisticsBlock::Clock::now();
  EXPECT_TRUE(b.due(t0));
  const std::string first = b.text(c, facts, 12.0, t0);
  EXPECT_EQ(first,
            "Resolution 1920x1080\n"
            "Codecs     H.264, AAC 48000 Hz\n"
            "Received   -\n"
            "Buffered   2.5 s\n"
            "Pictures   250 shown, 3 late, 1 dropped\n"
            "Server     127.0.0.1:7139");
  EXPECT_FALSE(b.due(t0 + 400ms));
  EXPECT_TRUE(b.due(t0 + 500ms));

  // 500 kB a second for 2 s, then nothing for 3 s: the rate falls to 0 over its window.
  c.add(c.bytesReceived, 500000);
  b.text(c, facts, 12.0, t0 + 1s);
  c.add(c.bytesReceived, 500000);
  EXPECT_NE(b.text(c, facts, 12.0, t0 + 2s).find("Received   4000 kbit/s"), std::string::npos);
  b.text(c, facts, 12.0, t0 + 4s);
  EXPECT_NE(b.text(c, facts, 12.0, t0 + 5s).find("Received   0 kbit/s"), std::string::npos);
}

TEST(StatisticsBlock, BeforeAnythingIsKnownAndAfterAFlush) {
  PlaybackCounters c;
  StatisticsBlock b;
  const std::string empty = b.text(c, StreamFacts{}, 0.0, StatisticsBlock::Clock::now());
  EXPECT_NE(empty.find("Resolution -"), std::string::npos);
  EXPECT_NE(empty.find("Codecs     no video, no sound"), std::string::npos);
  EXPECT_NE(empty.find("Buffered   0.0 s"), std::string::npos);
  // Played past what is queued (the clock still runs on old buffers), then flushed: never negative.
  c.queued(5.0);
  EXPECT_DOUBLE_EQ(c.bufferedSeconds(8.0), 0.0);
  EXPECT_DOUBLE_EQ(c.bufferedSeconds(0.0), 0.0) << "the clock has not started: counted from the first unit";
  c.flushed();
  c.queued(40.0);
  c.queued(43.0);
  EXPECT_DOUBLE_EQ(c.bufferedSeconds(8.0), 3.0) << "after a seek forward the old clock is behind the new units";
}
