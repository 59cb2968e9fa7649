// One media unit as handed over by the reading thread and as held in a packet queue.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace VidarinCore {

// No timestamp: the smallest signed 64-bit value, as the decoder library spells it.
constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

// What the reading thread fills per received unit; the payload is borrowed, not owned.
struct UnitRecord {
  std::int64_t pts = kNoTime;
  std::int64_t dts = kNoTime;
  const std::uint8_t* data = nullptr;
  std::int32_t size = 0;  // -1 marks the end of the stream
};

// A queued unit with its own copy of the payload.
struct MyPacket {
  std::int64_t dts = kNoTime;
  std::int64_t pts = kNoTime;
  std::int32_t sequence = 0;
  std::int32_t size = 0;
  std::vector<std::uint8_t> data;

  bool isEndMarker() const { return size < 0; }
};

}  // namespace VidarinCore
