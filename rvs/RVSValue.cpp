// Typed RVS value: fixed-size zeroed buffers per type code, little-endian readers.
#include "rvs/RVSValue.h"

#include "rvs/RVSByteOrder.h"

#include <cstdlib>
#include <cstring>

namespace ServerCore {

namespace {

int fixedSizeOf(int type) {
  switch (type) {
    case RVSValue::kInt32:
    case RVSValue::kFour14:
    case RVSValue::kFour18:
      return 4;
    case RVSValue::kByte11:
    case RVSValue::kByte16:
    case RVSValue::kShortBlock:  // placeholder until the length prefix arrives
    case RVSValue::kLongBlock:
      return 1;
    case RVSValue::kText:
      return RVSValue::kMaxText;
    case RVSValue::kDouble:
    case RVSValue::kRational:
      return 8;
    case RVSValue::kTwo17:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

RVSValue::RVSValue(int type) {
  const int size = fixedSizeOf(type);
  if (size < 0) {
    return;  // unrecognised code: no data at all
  }
  type_ = type;
  valid_ = resize(size);
}

bool RVSValue::isKnownType(int type) { return fixedSizeOf(type) >= 0; }

RVSValue::~RVSValue() { std::free(buffer_); }

int RVSValue::size() const {
  if (type_ == kText) {
    return buffer_ == nullptr ? 0 : static_cast<int>(strnlen(reinterpret_cast<const char*>(buffer_), size_)) + 1;
  }
  return size_;
}

bool RVSValue::resize(int size) {
  std::free(buffer_);
  buffer_ = nullptr;
  size_ = 0;
  if (size <= 0) {
    return size == 0;
  }
  buffer_ = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1));
  if (buffer_ == nullptr) {
    return false;
  }
  size_ = size;
  return true;
}

std::int32_t RVSValue::asInt() const {
  switch (size_) {
    case 1:
      return buffer_[0];
    case 2:
      return static_cast<std::int16_t>(readLe16(buffer_));
    case 4:
      return static_cast<std::int32_t>(readLe32(buffer_));
    default:
      return 0;
  }
}

double RVSValue::asDouble() const {
  if (size_ != 8) {
    return 0.0;
  }
  return readLeDouble(buffer_);
}

void RVSValue::asRational(std::int32_t& numerator, std::int32_t& denominator) const {
  if (size_ != 8) {
    numerator = 0;
    denominator = 0;
    return;
  }
  numerator = static_cast<std::int32_t>(readLe32(buffer_));
  denominator = static_cast<std::int32_t>(readLe32(buffer_ + 4));
}

const char* RVSValue::text() const {
  return type_ == kText && buffer_ != nullptr ? reinterpret_cast<const char*>(buffer_) : "";
}

}  // namespace ServerCore
