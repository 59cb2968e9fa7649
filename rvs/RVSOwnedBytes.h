// A byte buffer owned by a packet part and freed by its deleter (none: the bytes are borrowed).
#pragma once

#include <cstdint>

namespace ServerCore {

class RVSOwnedBytes {
 public:
  using Deleter = void (*)(void*);

  RVSOwnedBytes() = default;
  ~RVSOwnedBytes() { reset(); }
  RVSOwnedBytes(const RVSOwnedBytes&) = delete;
  RVSOwnedBytes& operator=(const RVSOwnedBytes&) = delete;

  std::uint8_t* data() const { return data_; }
  // `size` bytes (at least one) from the C allocator; false when out of memory.
  bool allocate(int size);
  // A copy of `size` bytes; false when out of memory.
  bool copyFrom(const std::uint8_t* bytes, int size);
  // Takes `bytes`, to be freed with `deleter` (nullptr: borrowed, never freed here).
  void attach(std::uint8_t* bytes, Deleter deleter);
  // Hands the `size` bytes over as memory the caller frees with std::free (a borrowed or foreign
  // buffer is copied for that); the buffer is empty afterwards.
  std::uint8_t* release(int size);
  void reset();

 private:
  std::uint8_t* data_ = nullptr;
  Deleter deleter_ = nullptr;
};

}  // namespace ServerCore
