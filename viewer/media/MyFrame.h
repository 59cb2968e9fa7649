// One decoded picture in planar YUV 4:2:0, copied out of the decoder into a buffer of its own.
#pragma once

#include <cstdint>
#include <memory>

namespace VidarinCore {

struct MyFrame {
  // Room for a 1920 x 1088 picture with its two half-size chroma planes.
  static constexpr std::size_t kBufferBytes = 1920 * 1088 * 2;

  std::uint8_t* planes[4] = {nullptr, nullptr, nullptr, nullptr};  // Y, U, V inside `buffer`
  int linesize[4] = {0, 0, 0, 0};
  // Left uninitialised: only the pages a picture really covers ever become resident (a 1080p
  // picture uses three quarters of the slot).
  std::unique_ptr<std::uint8_t[]> buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kBufferBytes);
  int width = 0;
  int height = 0;
  int sarNum = 0;  // sample aspect ratio the decoder reported, 0 when unknown
  int sarDen = 1;
  double time = 0.0;  // presentation time, seconds
};

}  // namespace VidarinCore
