// Media unit: header collected across calls, payload copied once into a buffer of its exact size.
#include "rvs/RVSPacketBaseMultimedia.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rvs/RVSByteOrder.h"
#include "rvs/RVSParseSteps.h"

namespace ServerCore {

RVSPacketBaseMultimedia::~RVSPacketBaseMultimedia() = default;

int RVSPacketBaseMultimedia::parse(const std::uint8_t* bytes, int length) {
  if (complete_ || length < 1) {
    return 0;
  }
  int used = 0;
  // While fewer than six header bytes are held, bytes go to the header. Once it is full, later
  // calls skip straight to the body with used at 0.
  if (headerHeld_ < kHeaderSize) {
    used = collectHeader(header_, headerHeld_, kHeaderSize, bytes, length);
    if (headerHeld_ < kHeaderSize) {
      return used;
    }
    // Bytes 0-1 give the payload length and bytes 2-5 the timestamp.
    length_ = readLe16(header_);
    timestamp_ = readLe32(header_ + 2);
    // An empty unit is complete straight after its header and allocates nothing, so payload()
    // stays null.
    if (length_ == 0) {
      complete_ = true;
      return used;
    }
    // The buffer has exactly length_ bytes. Example: a 10-byte payload arriving as 8 and then 20
    // bytes. The first call takes 6 header and 2 body bytes and returns 8; the second takes the
    // remaining 8 and completes, leaving 12 bytes for the next part.
    if (!payload_.allocate(length_)) {
      return -1;
    }
  }
  const int taken = copyBody(payload_.data(), received_, length_, bytes + used, length - used, complete_);
  // A negative result from copyBody is passed on unchanged; feedParts turns it into -1.
  return taken < 0 ? taken : used + taken;
}

int RVSPacketBaseMultimedia::write(RVSSink& sink) {
  std::uint8_t header[kHeaderSize];
  // The header is rebuilt from the fields, and kMaxPayload keeps a built length_ within the 16-bit
  // field.
  writeLe16(header, static_cast<std::uint16_t>(length_));
  writeLe32(header + 2, timestamp_);
  if (sink.send(header, kHeaderSize) < 0) {
    return -1;
  }
  if (length_ > 0 && sink.send(payload_.data(), length_) < 0) {
    return -1;
  }
  return 1;
}

void RVSPacketBaseMultimedia::reset() {
  payload_.reset();
  timestamp_ = 0;
  length_ = 0;
  complete_ = false;
  headerHeld_ = 0;
  received_ = 0;
}

bool RVSPacketBaseMultimedia::setPayload(const std::uint8_t* bytes, int length) {
  if (length < 0 || length > kMaxPayload || !payload_.copyFrom(bytes, length)) {
    return false;
  }
  markBuilt(length);
  return true;
}

bool RVSPacketBaseMultimedia::attachPayload(std::uint8_t* bytes, int length, Deleter deleter) {
  if (length < 0 || length > kMaxPayload) {
    return false;
  }
  // Only a length that passes the check is attached; when this returns false the caller still owns
  // `bytes`.
  payload_.attach(bytes, deleter);
  markBuilt(length);
  return true;
}

// This marks header and body as fully held, so parse consumes nothing and feedParts skips the
// unit.
void RVSPacketBaseMultimedia::markBuilt(int length) {
  length_ = length;
  received_ = length;
  headerHeld_ = kHeaderSize;
  complete_ = true;
}

// release(length_) copies a borrowed or foreign buffer so the caller frees the result with
// std::free, while length_ is kept.
std::uint8_t* RVSPacketBaseMultimedia::takePayload() { return payload_.release(length_); }

}  // namespace ServerCore
