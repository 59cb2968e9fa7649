// Finds the key pictures of H.264 units and joins the pieces of one; a piece shorter than a full
// wire unit ends it.
#include "viewer/media/H264Units.h"

#include <cstdint>

namespace VidarinCore {

namespace {
constexpr int kIdrSlice = 5;
constexpr int kNonIdrSlice = 1;

bool startsWithStartCode(const std::uint8_t* data, std::size_t size) {
  return (size >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1) ||
         (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1);
}
}  // namespace

bool isKeyPicture(const std::uint8_t* data, std::size_t size) {
  if (!data) return false;
  if (startsWithStartCode(data, size)) {
    for (std::size_t i = 0; i + 3 < size; ++i) {
      if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
      const int type = data[i + 3] & 0x1f;
      if (type == kIdrSlice) return true;
      if (type == kNonIdrSlice) return false;
      i += 2;
    }
    return false;
  }
  // Length-prefixed: four bytes of length before every piece.
  std::size_t at = 0;
  while (at + 5 <= size) {
    const std::size_t length = (std::size_t(data[at]) << 24) | (std::size_t(data[at + 1]) << 16) |
                               (std::size_t(data[at + 2]) << 8) | std::size_t(data[at + 3]);
    const int type = data[at + 4] & 0x1f;
    if (type == kIdrSlice) return true;
    if (type == kNonIdrSlice) return false;
    at += 4 + length;
  }
  return false;
}

std::optional<MyPacket> AccessUnitJoiner::push(MyPacket unit) {
  const bool continues = !unit.isEndMarker() && held_ && held_->sequence == unit.sequence && unit.dts != kNoTime && held_->dts == unit.dts;
  if (continues) {
    // Oversized units still grow (to be dropped whole later) but stop copying once past the limit.
    if (held_->size < keptBytes_) held_->data.insert(held_->data.end(), unit.data.begin(), unit.data.end());
    // An endless picture stops growing at the largest size rather than wrapping round into a
    // negative one, which would read as the end marker.
    held_->size = held_->size > INT32_MAX - unit.size ? INT32_MAX : held_->size + unit.size;
    if (unit.size >= kFullPiece) return std::nullopt;
    std::optional<MyPacket> done = std::move(held_);
    held_.reset();
    return done;
  }
  std::optional<MyPacket> before = std::move(held_);
  held_.reset();
  if (unit.size >= kFullPiece) {
    held_ = std::move(unit);
    return before;
  }
  if (!before) return unit;
  // Two units complete at once: the open one goes first, this one is ready behind it.
  ready_ = std::move(unit);
  return before;
}

std::optional<MyPacket> AccessUnitJoiner::release() {
  std::optional<MyPacket> r = std::move(held_);
  held_.reset();
  return r;
}

std::optional<MyPacket> AccessUnitJoiner::next() {
  std::optional<MyPacket> r = std::move(ready_);
  ready_.reset();
  return r;
}

}  // namespace VidarinCore
