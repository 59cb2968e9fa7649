// The statistics block shown on the picture: resolution, codecs, bitrate received, seconds
// buffered, pictures shown, late and dropped, and the server in use.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>

#include "viewer/media/PlaybackCounters.h"

namespace VidarinCore {

// What the information blocks and the address tell about the stream.
struct StreamFacts {
  std::string videoCodec;  // empty: no video announced
  std::string audioCodec;  // empty: no sound announced
  int audioRate = 0;       // Hz, as announced
  std::string server;      // host:port of the stream address
};

class StatisticsBlock {
 public:
  using Clock = std::chrono::steady_clock;
  // The block is written again this often while shown.
  static constexpr auto kRefresh = std::chrono::milliseconds(500);
  // The bitrate is the average over about this much of the latest wall time.
  static constexpr auto kRateWindow = std::chrono::seconds(3);

  // Whether the block is due for a refresh at `now`.
  bool due(Clock::time_point now) const { return now >= next_; }
  // The block's lines at `now`, with `clock` the playback clock (seconds); remembers the bytes
  // received for the bitrate and schedules the next refresh.
  std::string text(const PlaybackCounters& counters, const StreamFacts& facts, double clock, Clock::time_point now);
  // Shown again after a pause: the bitrate starts over rather than averaging across the gap.
  void restart();

 private:
  struct Sample {
    Clock::time_point at;
    std::uint64_t bytes;
  };
  std::deque<Sample> samples_;
  Clock::time_point next_{};
};

}  // namespace VidarinCore
