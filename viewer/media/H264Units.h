// The viewer's H.264 unit helpers: which unit a decoder can start at, and joining a picture the
// server sent in pieces (consecutive full wire units with the same timestamp, ended by a shorter one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "viewer/media/MyPacket.h"

namespace VidarinCore {

// True when the access unit holds an IDR picture, where decoding can start: in start-code form, or
// length-prefixed as a stream kept in its original file form sends it. A unit whose first picture
// is of another kind is no entry point.
bool isKeyPicture(const std::uint8_t* data, std::size_t size);

class AccessUnitJoiner {
 public:
  // Access units of this size or more are never decoded (1 MiB of staging area).
  static constexpr std::int32_t kMaxUnitBytes = 1048576;
  // The most one wire unit carries; only a unit this full can be continued by the next one.
  static constexpr std::int32_t kFullPiece = 65535;

  // A joined unit keeps its payload up to about `keptBytes`; past that it still grows in size (so
  // that it is known as too large) but copies nothing more.
  explicit AccessUnitJoiner(std::int32_t keptBytes = kMaxUnitBytes) : keptBytes_(keptBytes) {}

  // Takes the next unit and returns the first access unit it completes, if any. A piece shorter
  // than kFullPiece ends its unit: alone it is a whole unit at once. A full piece stays open while
  // pieces of the same request and timestamp follow; any other unit, or the end marker, first
  // hands the open one over and is then ready behind it (see `next`).
  std::optional<MyPacket> push(MyPacket unit);
  // A second unit completed by the last push (a short unit or the end marker that followed an open
  // one); nothing otherwise.
  std::optional<MyPacket> next();
  // The open unit as it is (the stream ended behind it); nothing when none is open.
  std::optional<MyPacket> release();
  bool holding() const { return held_.has_value(); }
  void clear() {
    held_.reset();
    ready_.reset();
  }

 private:
  std::int32_t keptBytes_;
  std::optional<MyPacket> held_;  // an open unit: every piece so far was full
  std::optional<MyPacket> ready_;
};

}  // namespace VidarinCore
