// The request the stream currently answers, as the decoding and display threads see it: the
// controller writes it, the workers only read it.
#pragma once

#include <atomic>
#include <cstdint>

namespace VidarinCore {

struct PlaybackRequest {
  // Sequence number of the latest open or command; units of any other number are worthless.
  std::atomic<std::int32_t> sequence{0};
  // 0 normal speed, 1 to 7 fast forward, -1 to -7 rewind.
  std::atomic<int> speedStep{0};
  // Trick play in effect: set by the restart that carries a speed change out.
  std::atomic<bool> trickPlay{false};
  // Programme duration in seconds; negative while unknown and for live streams.
  std::atomic<double> duration{-1.0};
  // A paused live channel: the picture and the sound hold where they are while the stream is kept.
  std::atomic<bool> paused{false};
};

}  // namespace VidarinCore
