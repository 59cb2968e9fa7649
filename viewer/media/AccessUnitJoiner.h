// Joins the pieces of a video access unit: the server sends a picture larger than one wire unit
// as consecutive full units (65,535 bytes) with the same timestamp, ended by a shorter one.
#pragma once

#include <optional>

#include "viewer/media/MyPacket.h"

namespace VidarinCore {

class AccessUnitJoiner {
 public:
  // Access units of this size or more are never decoded (1 MiB of staging area).
  static constexpr std::int32_t kMaxUnitBytes = 1048576;
  // The most one wire unit carries; only a unit this full can be continued by the next one.
  static constexpr std::int32_t kFullPiece = 65535;

  // Takes the next unit from the queue and returns the first access unit it completes, if any. A
  // piece shorter than kFullPiece ends its unit: alone it is a whole unit at once. A full piece
  // stays open while pieces of the same request and timestamp follow; any other unit, or the end
  // marker, first hands the open one over and is then ready behind it (see `next`).
  std::optional<MyPacket> push(MyPacket unit);
  // A second unit completed by the last push (a short unit or the end marker that followed an open
  // one); nothing otherwise.
  std::optional<MyPacket> next();
  bool holding() const { return held_.has_value(); }
  void clear() {
    held_.reset();
    ready_.reset();
  }

 private:
  std::optional<MyPacket> held_;  // an open unit: every piece so far was full
  std::optional<MyPacket> ready_;
};

}  // namespace VidarinCore
