// Programme information: the first value must be a double; a second one counts only as type 18.
#include "rvs/RVSOInfoPacket.h"

#include "rvs/RVSInfoValues.h"

namespace ServerCore::RVSInfoPackets {

// Once complete, or with no bytes, nothing is consumed. Otherwise the bytes go to the value list,
// and interpret is handed over as the step that turns the gathered values into fields.
int RVSOInfoPacket::parse(const std::uint8_t* bytes, int length) {
  if (complete_ || length < 1) {
    return 0;
  }
  return parseValues(values_, bytes, length, [this] { return interpret(); });
}

int RVSOInfoPacket::interpret() {
  // A missing or non-double first value is a format error (-1). A second value of any type other
  // than kFour18 is not an error; it is ignored and leaves 0.
  const RVSValue* duration = values_.at(0);
  if (duration == nullptr || duration->type() != RVSValue::kDouble) {
    return -1;
  }
  duration_ = duration->asDouble();
  const RVSValue* trailing = values_.at(1);
  trailing_ = trailing != nullptr && trailing->type() == RVSValue::kFour18 ? trailing->asInt() : 0;
  values_.clear();
  complete_ = true;
  return 0;
}

int RVSOInfoPacket::write(RVSSink& sink) {
  values_.clear();
  values_.addDouble(duration_);
  // A 0 is left out, so a parser reads both 0 and an absent second value back as 0.
  if (trailing_ != 0) {
    values_.addFour18(trailing_);
  }
  return writeAndClear(values_, sink);
}

void RVSOInfoPacket::reset() {
  // -1.0 is the default, so isLive reports true after a reset.
  duration_ = -1.0;
  trailing_ = 0;
  complete_ = false;
  values_.clear();
}

}  // namespace ServerCore::RVSInfoPackets
