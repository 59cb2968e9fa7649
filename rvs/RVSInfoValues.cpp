// Time-base and byte-block helpers of the information packets.
#include "rvs/RVSInfoValues.h"

#include <cstdlib>
#include <cstring>

namespace ServerCore::RVSInfoPackets {

// The caller must have checked isTimeBase. Any value that is not a double is read as a rational.
void readTimeBase(const RVSValue* value, double& seconds, std::int32_t& numerator, std::int32_t& denominator) {
  if (value->type() == RVSValue::kDouble) {
    seconds = value->asDouble();
    numerator = 1;
    denominator = -1;
    return;
  }
  value->asRational(numerator, denominator);
  // For example, 1/90000 gives about 0.0000111 seconds.
  seconds = denominator == 0 ? -1.0 : static_cast<double>(numerator) / denominator;
}

void addTimeBase(RVSValueList& values, bool rationalForm, std::int32_t numerator, std::int32_t denominator,
                 double seconds) {
  if (rationalForm) {
    values.addRational(numerator, denominator);
  } else {
    values.addDouble(seconds);
  }
}

// The list is cleared even when a send fails.
int writeAndClear(RVSValueList& values, RVSSink& sink) {
  const int result = values.write(sink);
  values.clear();
  return result;
}

// The old buffer is freed first, so on out-of-memory the result is a null buffer of length 0 and
// the old bytes are lost. A length of 0 or less leaves no buffer and returns true.
bool replaceBuffer(std::uint8_t*& buffer, int& bufferLength, const std::uint8_t* bytes, int length) {
  std::free(buffer);
  buffer = nullptr;
  bufferLength = 0;
  if (length <= 0) {
    return true;
  }
  buffer = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(length)));
  if (buffer == nullptr) {
    return false;
  }
  std::memcpy(buffer, bytes, static_cast<std::size_t>(length));
  bufferLength = length;
  return true;
}

bool copyBlock(const RVSValue* value, std::uint8_t*& bytes, int& length) {
  // The block's bufferSize is taken as its length.
  return replaceBuffer(bytes, length, value->data(), value->bufferSize());
}

}  // namespace ServerCore::RVSInfoPackets
