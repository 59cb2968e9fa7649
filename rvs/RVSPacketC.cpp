// Command packet: each code allows a few values of fixed types; anything else breaks the command.
#include "rvs/RVSPacketC.h"

namespace ServerCore {

int RVSPacketC::maxValuesFor(int code) {
  switch (code) {
    case 0:
    case 2:
    case 3:
    case 7:
      return 0;
    case kOpen:
    case kFastForward:
    case kRewind:
    case 8:
      return 2;
    case kSeek:
      return 1;
    default:
      return -1;
  }
}

int RVSPacketC::parse(const std::uint8_t* bytes, int length) {
  if (complete_ || length < 1) {
    return 0;
  }
  int used = 0;
  if (code_ < 0) {
    sequence_ = bytes[0] >> 4;
    code_ = bytes[0] & 0x0F;
    maxValues_ = maxValuesFor(code_);
    used = 1;
    // A list holds at least one value, so a code that allows none can never be valid; refusing
    // it now keeps a hostile peer from streaming values at us.
    if (maxValues_ < 1) {
      return -1;
    }
    values_.setMaxValues(maxValues_);
  }
  const int listed = values_.parse(bytes + used, length - used);
  if (listed < 0) {
    return -1;
  }
  used += listed;
  if (values_.isComplete()) {
    if (validate() < 0) {
      return -1;
    }
    complete_ = true;
  }
  return used;
}

int RVSPacketC::validate() const {
  if (values_.count() > maxValues_) {
    return -1;
  }
  int expected[2] = {-1, -1};
  switch (code_) {
    case kOpen:
    case 8:
      expected[0] = RVSValue::kText;
      expected[1] = RVSValue::kDouble;
      break;
    case kFastForward:
    case kRewind:
      expected[0] = RVSValue::kByte16;
      expected[1] = RVSValue::kDouble;
      break;
    case kSeek:
      expected[0] = RVSValue::kDouble;
      break;
    default:
      break;
  }
  for (int i = 0; i < 2; ++i) {
    const RVSValue* value = values_.at(i);
    if (value != nullptr && expected[i] >= 0 && value->type() != expected[i]) {
      return -1;
    }
  }
  return 0;
}

int RVSPacketC::write(RVSSink& sink) {
  const auto header = static_cast<std::uint8_t>(sequence_ * 16 + code_);
  if (sink.send(&header, 1) < 0) {
    return -1;
  }
  return values_.write(sink);
}

void RVSPacketC::reset() {
  values_.clear();
  values_.setMaxValues(RVSValueList::kDefaultMaxValues);
  maxValues_ = -1;
  complete_ = false;
  sequence_ = -1;
  code_ = -1;
}

}  // namespace ServerCore
