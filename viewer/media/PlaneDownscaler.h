// Shrinks one 8-bit picture plane with a tent filter as wide as the shrink (the area-aware bilinear
// filter the general scaler library uses), in fixed point with vector instructions, quicker than
// that library for the same picture.
#pragma once

#include <cstdint>
#include <vector>

namespace VidarinCore {

class PlaneDownscaler {
 public:
  // Whether this machine (x86 vector instructions) and these sizes are covered: narrower and not
  // taller, by up to about 5:3 across (the taps of eight neighbouring outputs fit one 16-byte load).
  // Prepares the filters.
  bool prepare(int sourceWidth, int sourceHeight, int width, int height);
  // The plane of the prepared source size into `destination` of the prepared size.
  void scale(const std::uint8_t* source, int sourceStride, std::uint8_t* destination, int destinationStride);

  static constexpr int kTaps = 4;
  static constexpr int kGroup = 8;  // outputs computed together across
  struct Group {
    int base = 0;       // first source column the group reads
    bool inside = true; // those 16 bytes lie inside the row
    alignas(16) std::uint8_t index[2][16];  // per output, tap pairs (0,1) and (2,3), relative to base
    alignas(16) std::int8_t weight[2][16];  // the same layout, in 1/128
  };

 private:
  struct Taps {
    int first[kTaps];            // source row of each tap (already clamped to the picture)
    std::uint16_t weight[kTaps]; // in 1/65536
  };
  void scaleRow(const std::uint8_t* source, std::int16_t* out) const;

  int sourceWidth_ = 0, sourceHeight_ = 0, width_ = 0, height_ = 0;
  std::vector<Group> groups_;
  std::vector<Taps> rows_;
  // Rows of the source already scaled across, by source row modulo kRing.
  static constexpr int kRing = 8;
  std::vector<std::int16_t> across_;
  int stride_ = 0;  // of across_, in elements
};

}  // namespace VidarinCore
