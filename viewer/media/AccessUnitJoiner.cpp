// Joins consecutive video units with the same timestamp into one access unit.
#include "viewer/media/AccessUnitJoiner.h"

namespace VidarinCore {

std::optional<MyPacket> AccessUnitJoiner::push(MyPacket unit) {
  if (unit.isEndMarker()) {
    std::optional<MyPacket> done = std::move(held_);
    held_.reset();
    if (!done) return unit;
    marker_ = std::move(unit);
    return done;
  }
  if (held_ && held_->sequence == unit.sequence && unit.dts != kNoTime && held_->dts == unit.dts) {
    // Oversized units still grow (to be dropped whole later) but stop copying once past the limit.
    if (held_->size < kMaxUnitBytes) held_->data.insert(held_->data.end(), unit.data.begin(), unit.data.end());
    held_->size += unit.size;
    return std::nullopt;
  }
  std::optional<MyPacket> done = std::move(held_);
  held_ = std::move(unit);
  return done;
}

}  // namespace VidarinCore
