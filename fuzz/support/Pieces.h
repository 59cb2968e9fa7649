// Cuts a fuzz input into the pieces a network would deliver: the first byte picks the piece size.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kelvofuzz {

// The bytes after the first one, handed out in pieces of 1 to 64 bytes (the first byte modulo 64,
// plus one), so every way of splitting a message gets explored.
class Pieces {
 public:
  Pieces(const std::uint8_t* data, std::size_t size)
      : data_(size > 0 ? data + 1 : data), size_(size > 0 ? size - 1 : 0), piece_(size > 0 ? data[0] % 64 + 1 : 1) {}

  bool done() const { return at_ >= size_; }
  // The next piece; empty once done.
  std::size_t next(const std::uint8_t*& piece) {
    piece = data_ + at_;
    const std::size_t length = std::min(piece_, size_ - at_);
    at_ += length;
    return length;
  }
  const std::uint8_t* rest() const { return data_; }
  std::size_t restSize() const { return size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

}  // namespace kelvofuzz
