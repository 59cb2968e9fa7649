// Joins consecutive video units with the same timestamp: the server splits a large picture into
// several units of at most 64 KiB, and the decoder wants the whole access unit at once.
#pragma once

#include <optional>

#include "viewer/media/MyPacket.h"

namespace VidarinCore {

class AccessUnitJoiner {
 public:
  // Access units of this size or more are never decoded (1 MiB of staging area).
  static constexpr std::int32_t kMaxUnitBytes = 1048576;

  // Takes the next unit from the queue. Returns the access unit that this unit completes (the one
  // held so far, when the new unit starts another), or nothing while the unit may still grow.
  // An end marker completes what is held: that unit is returned and `endPending` turns true; with
  // nothing held the marker itself is returned.
  std::optional<MyPacket> push(MyPacket unit);
  bool endPending() const { return marker_.has_value(); }
  void clear() { held_.reset(); marker_.reset(); }

 private:
  std::optional<MyPacket> held_;
  std::optional<MyPacket> marker_;
};

}  // namespace VidarinCore
