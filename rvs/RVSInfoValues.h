// Helpers shared by the information packets: time bases, byte blocks and value-list parsing.
#pragma once

#include <cstdint>

#include "rvs/RVSValue.h"
#include "rvs/RVSValueList.h"

namespace ServerCore::RVSInfoPackets {

inline bool isBlock(const RVSValue* value) {
  return value->type() == RVSValue::kShortBlock || value->type() == RVSValue::kLongBlock;
}

inline bool isTimeBase(const RVSValue* value) {
  return value->type() == RVSValue::kDouble || value->type() == RVSValue::kRational;
}

// Reads a time base in either form: a double keeps the rational 1/-1, a rational gives
// numerator / denominator, or -1.0 when the denominator is 0.
void readTimeBase(const RVSValue* value, double& seconds, std::int32_t& numerator, std::int32_t& denominator);

// Appends the time base as a rational or as a double, as the packet's rational-form flag says.
void addTimeBase(RVSValueList& values, bool rationalForm, std::int32_t numerator, std::int32_t denominator,
                 double seconds);

// Writes the list filled for writing and clears it again; 1, or -1 when a send failed.
int writeAndClear(RVSValueList& values, RVSSink& sink);

// Copies a byte block into a new buffer of its exact size (none when empty); false when out of memory.
bool copyBlock(const RVSValue* value, std::uint8_t*& bytes, int& length);

// Replaces an owned buffer with a copy of `bytes`; false when out of memory.
bool replaceBuffer(std::uint8_t*& buffer, int& bufferLength, const std::uint8_t* bytes, int length);

// Feeds bytes to a packet's value list and runs `interpret` once the list is complete.
template <typename Interpret>
int parseValues(RVSValueList& values, const std::uint8_t* bytes, int length, Interpret interpret) {
  const int used = values.parse(bytes, length);
  if (used < 0) {
    return -1;
  }
  if (values.isComplete() && interpret() < 0) {
    return -1;
  }
  return used;
}

}  // namespace ServerCore::RVSInfoPackets
