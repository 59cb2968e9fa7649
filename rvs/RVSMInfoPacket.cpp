// Metadata block: 4 length bytes collected in arrival order, then the bytes.
#include "rvs/RVSMInfoPacket.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "rvs/RVSByteOrder.h"
#include "rvs/RVSParseSteps.h"

namespace ServerCore::RVSInfoPackets {

// Parsing has two phases: a 4-byte length header, which may arrive split across calls, then the
// body.
int RVSMInfoPacket::parse(const std::uint8_t* bytes, int length) {
  if (complete_ || length < 1) {
    return 0;
  }
  int used = 0;
  // The header phase runs only until 4 bytes are held. Until then, only the bytes taken into the
  // header are reported as consumed.
  if (headerHeld_ < 4) {
    used = collectHeader(header_, headerHeld_, 4, bytes, length);
    if (headerHeld_ < 4) {
      return used;
    }
    // The header is read as unsigned and then stored as signed. Lengths above the int32 range
    // become negative, and the check below rejects them along with anything over kMaxLength.
    length_ = static_cast<std::int32_t>(readLe32(header_));
    if (length_ < 0 || length_ > kMaxLength) {
      return -1;
    }
    // Allocated even for an empty block, so a parsed block always has a buffer.
    if (!data_.allocate(length_)) {
      return -1;
    }
  }
  // copyBody sets complete_ when the body is full. Header bytes taken in this call are added to
  // the count.
  const int taken = copyBody(data_.data(), received_, length_, bytes + used, length - used, complete_);
  return taken < 0 ? taken : used + taken;
}

// The header is always sent. The body is sent only when the length is positive.
int RVSMInfoPacket::write(RVSSink& sink) {
  std::uint8_t header[4];
  writeLe32(header, static_cast<std::uint32_t>(length_));
  if (sink.send(header, 4) < 0) {
    return -1;
  }
  if (length_ > 0 && sink.send(data_.data(), length_) < 0) {
    return -1;
  }
  return 1;
}

void RVSMInfoPacket::reset() {
  data_.reset();
  length_ = 0;
  received_ = 0;
  headerHeld_ = 0;
  complete_ = false;
}

// Building marks the packet complete, so a later parse() consumes nothing until reset().
bool RVSMInfoPacket::setData(const std::uint8_t* bytes, std::int32_t length) {
  if (length < 0 || !data_.copyFrom(bytes, length)) {
    return false;
  }
  length_ = length;
  received_ = length;
  headerHeld_ = 4;
  complete_ = true;
  return true;
}

}  // namespace ServerCore::RVSInfoPackets
