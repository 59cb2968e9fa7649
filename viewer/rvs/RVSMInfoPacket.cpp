// Metadata block: 4 length bytes collected in arrival order, then the bytes.
#include "viewer/rvs/RVSMInfoPacket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "viewer/rvs/RVSByteOrder.h"
#include "viewer/rvs/RVSParseSteps.h"

namespace ServerCore::RVSInfoPackets {

RVSMInfoPacket::~RVSMInfoPacket() { freeData(); }

void RVSMInfoPacket::freeData() {
  if (data_ != nullptr && deleter_ != nullptr) {
    deleter_(data_);
  }
  data_ = nullptr;
  deleter_ = nullptr;
}

int RVSMInfoPacket::parse(const std::uint8_t* bytes, int length) {
  // A finished block consumes nothing more, so the bytes after it stay with the caller for the
  // next part. A call with no bytes consumes nothing either.
  if (complete_ || length < 1) {
    return 0;
  }
  int used = 0;
  if (headerHeld_ < 4) {
    // headerHeld_ counts the header bytes already collected, so a header split over several calls
    // is rebuilt in order. For example, 1 byte in one call and 3 in the next.
    while (headerHeld_ < 4 && used < length) {
      header_[headerHeld_++] = bytes[used++];
    }
    // With fewer than 4 bytes so far, all of them count as consumed and parsing waits for the next
    // call.
    if (headerHeld_ < 4) {
      return used;
    }
    length_ = static_cast<std::int32_t>(readLe32(header_));
    // Nothing has been allocated yet, so rejecting the length here leaves nothing to free.
    if (length_ < 0 || length_ > kMaxLength) {
      return -1;
    }
    // Allocated even for an empty block, so a parsed block always has a buffer.
    data_ = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(std::max(length_, 1))));
    if (data_ == nullptr) {
      return -1;
    }
    // deleter_ records that data_ came from malloc, so freeData releases it with std::free.
    deleter_ = std::free;
  }
  // The body starts where header reading stopped. For example, 10 bytes with 2 header bytes still
  // missing give used 2, and 8 bytes are offered to copyBody. A negative result is passed on as it
  // is.
  const int taken = copyBody(data_, received_, length_, bytes + used, length - used, complete_);
  return taken < 0 ? taken : used + taken;
}

int RVSMInfoPacket::writeTo(RVSSink& sink) {
  std::uint8_t header[4];
  writeLe32(header, static_cast<std::uint32_t>(length_));
  if (sink.send(header, 4) < 0) {
    return -1;
  }
  // An empty block sends only its 4 header bytes.
  if (length_ > 0 && sink.send(data_, length_) < 0) {
    return -1;
  }
  return 1;
}

void RVSMInfoPacket::reset() {
  freeData();
  length_ = 0;
  received_ = 0;
  headerHeld_ = 0;
  complete_ = false;
}

bool RVSMInfoPacket::setData(const std::uint8_t* bytes, std::int32_t length) {
  if (length < 0) {
    return false;
  }
  // The copy is made before the old data is freed, so a failed malloc returns false and leaves the
  // packet unchanged.
  auto* copy = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(std::max(length, 1))));
  if (copy == nullptr) {
    return false;
  }
  if (length > 0) {
    std::memcpy(copy, bytes, static_cast<std::size_t>(length));
  }
  freeData();
  data_ = copy;
  deleter_ = std::free;
  length_ = length;
  received_ = length;
  // The block now counts as fully received: parse() takes no more bytes and writeTo sends it.
  headerHeld_ = 4;
  complete_ = true;
  return true;
}

}  // namespace ServerCore::RVSInfoPackets
