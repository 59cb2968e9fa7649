// Joins the pieces of a video access unit; a piece shorter than a full wire unit ends it.
#include "viewer/media/AccessUnitJoiner.h"

namespace VidarinCore {

std::optional<MyPacket> AccessUnitJoiner::push(MyPacket unit) {
  const bool continues = !unit.isEndMarker() && held_ && held_->sequence == unit.sequence && unit.dts != kNoTime && held_->dts == unit.dts;
  if (continues) {
    // Oversized units still grow (to be dropped whole later) but stop copying once past the limit.
    if (held_->size < kMaxUnitBytes) held_->data.insert(held_->data.end(), unit.data.begin(), unit.data.end());
    held_->size += unit.size;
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

std::optional<MyPacket> AccessUnitJoiner::next() {
  std::optional<MyPacket> r = std::move(ready_);
  ready_.reset();
  return r;
}

}  // namespace VidarinCore
