// Media unit: header collected across calls, payload copied once into a buffer of its exact size.
#include "viewer/rvs/RVSPacketBaseMultimedia.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "viewer/rvs/RVSByteOrder.h"
#include "viewer/rvs/RVSParseSteps.h"

namespace ServerCore {

RVSPacketBaseMultimedia::~RVSPacketBaseMultimedia() { freePayload(); }

void RVSPacketBaseMultimedia::freePayload() {
  if (payload_ != nullptr && deleter_ != nullptr) {
    deleter_(payload_);
  }
  payload_ = nullptr;
  deleter_ = nullptr;
}

// A complete unit takes no more bytes, and an empty call consumes nothing.
int RVSPacketBaseMultimedia::parse(const std::uint8_t* bytes, int length) {
  if (complete_ || length < 1) {
    return 0;
  }
  int used = 0;
  if (headerHeld_ < kHeaderSize) {
    // Header bytes are limited by both what is still missing and what arrived. For example, with 2
    // held and 3 arriving, take is min(kHeaderSize - 2, 3).
    const int take = std::min(kHeaderSize - headerHeld_, length);
    std::memcpy(header_ + headerHeld_, bytes, static_cast<std::size_t>(take));
    headerHeld_ += take;
    used = take;
    if (headerHeld_ < kHeaderSize) {
      return used;
    }
    // The header holds a 16-bit length at offset 0 and a 32-bit timestamp at offset 2, the same
    // layout writeTo produces.
    length_ = readLe16(header_);
    timestamp_ = readLe32(header_ + 2);
    // A zero-length unit is complete right after its header and gets no payload buffer.
    if (length_ == 0) {
      complete_ = true;
      return used;
    }
    // Because length_ comes from 16 bits, the buffer is at most 65535 bytes.
    payload_ = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(length_)));
    if (payload_ == nullptr) {
      return -1;
    }
    deleter_ = std::free;
  }
  const int taken = copyBody(payload_, received_, length_, bytes + used, length - used, complete_);
  return taken < 0 ? taken : used + taken;
}

int RVSPacketBaseMultimedia::writeTo(RVSSink& sink) {
  std::uint8_t header[kHeaderSize];
  // Only the low 16 bits of length_ go into the header. Both setters accept lengths only up to
  // kMaxPayload.
  writeLe16(header, static_cast<std::uint16_t>(length_));
  writeLe32(header + 2, timestamp_);
  if (sink.send(header, kHeaderSize) < 0) {
    return -1;
  }
  if (length_ > 0 && sink.send(payload_, length_) < 0) {
    return -1;
  }
  return 1;
}

void RVSPacketBaseMultimedia::reset() {
  freePayload();
  timestamp_ = 0;
  length_ = 0;
  complete_ = false;
  headerHeld_ = 0;
  received_ = 0;
}

bool RVSPacketBaseMultimedia::setPayload(const std::uint8_t* bytes, int length) {
  if (length < 0 || length > kMaxPayload) {
    return false;
  }
  // At least 1 byte is allocated, so even an empty payload has a buffer. Ownership of the copy
  // passes to attachPayload together with std::free.
  auto* copy = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(std::max(length, 1))));
  if (copy == nullptr) {
    return false;
  }
  if (length > 0) {
    std::memcpy(copy, bytes, static_cast<std::size_t>(length));
  }
  return attachPayload(copy, length, std::free);
}

// On success the packet owns bytes and releases them through deleter. A nullptr deleter leaves
// them unfreed. On rejection the buffer stays with the caller.
bool RVSPacketBaseMultimedia::attachPayload(std::uint8_t* bytes, int length, Deleter deleter) {
  if (length < 0 || length > kMaxPayload) {
    return false;
  }
  freePayload();
  payload_ = bytes;
  deleter_ = deleter;
  length_ = length;
  received_ = length;
  headerHeld_ = kHeaderSize;
  complete_ = true;
  return true;
}

std::uint8_t* RVSPacketBaseMultimedia::takePayload() {
  std::uint8_t* out = payload_;
  // Only a buffer released with std::free can be handed over as it is. Any other buffer is copied
  // into malloc memory and then released through its own deleter.
  if (out != nullptr && deleter_ != std::free) {
    // A borrowed or foreign buffer: the caller still gets memory it may std::free.
    out = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(length_)));
    // If the copy's malloc fails, the caller gets nullptr, and the original buffer is still freed.
    if (out != nullptr) {
      std::memcpy(out, payload_, static_cast<std::size_t>(length_));
    }
    freePayload();
    return out;
  }
  // The buffer is handed over without copying. Clearing both fields keeps freePayload and the
  // destructor from freeing it. length_ and complete_ keep their values.
  payload_ = nullptr;
  deleter_ = nullptr;
  return out;
}

}  // namespace ServerCore
