// Owned packet bytes: C allocator by default, a caller's deleter or none for borrowed bytes.
#include "rvs/RVSOwnedBytes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ServerCore {

namespace {
// Wrapping std::free gives one function address, which release compares against to recognise
// buffers that already come from the C allocator.
void freeBytes(void* bytes) { std::free(bytes); }
}  // namespace

bool RVSOwnedBytes::allocate(int size) {
  // The size is clamped to one byte, so a zero or negative size still yields a non-null buffer on
  // success.
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(std::max(size, 1))));
  if (bytes == nullptr) {
    return false;
  }
  attach(bytes, freeBytes);
  return true;
}

bool RVSOwnedBytes::copyFrom(const std::uint8_t* bytes, int size) {
  // The copy goes into a temporary before attach frees the current buffer, so `bytes` may point
  // into this buffer itself.
  RVSOwnedBytes copy;
  if (!copy.allocate(size)) {
    return false;
  }
  if (size > 0) {
    std::memcpy(copy.data_, bytes, static_cast<std::size_t>(size));
  }
  attach(copy.release(size), freeBytes);
  return true;
}

void RVSOwnedBytes::attach(std::uint8_t* bytes, Deleter deleter) {
  reset();
  data_ = bytes;
  deleter_ = deleter;
}

std::uint8_t* RVSOwnedBytes::release(int size) {
  std::uint8_t* out = data_;
  // Only C-allocator memory is handed over as is. A borrowed buffer (no deleter) or one with
  // another deleter is copied into malloc memory, and reset then frees the original through its
  // own deleter or leaves a borrowed one alone.
  if (out != nullptr && deleter_ != freeBytes) {
    out = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(std::max(size, 1))));
    if (out != nullptr && size > 0) {
      std::memcpy(out, data_, static_cast<std::size_t>(size));
    }
    reset();
    return out;
  }
  // Clearing without calling the deleter passes ownership to the caller.
  data_ = nullptr;
  deleter_ = nullptr;
  return out;
}

void RVSOwnedBytes::reset() {
  if (data_ != nullptr && deleter_ != nullptr) {
    deleter_(data_);
  }
  data_ = nullptr;
  deleter_ = nullptr;
}

}  // namespace ServerCore
