// Video information: value list checked by position and type, then copied into fields.
#include "rvs/RVSVInfoPacket.h"

#include <cstdlib>

#include "rvs/RVSInfoValues.h"

namespace ServerCore::RVSInfoPackets {

// config_ is released with std::free here and in reset, so whatever it holds must come from the C
// allocator.
RVSVInfoPacket::~RVSVInfoPacket() { std::free(config_); }

int RVSVInfoPacket::parse(const std::uint8_t* bytes, int length) {
  if (complete_ || length < 1) {
    return 0;
  }
  // Nothing is consumed once complete or for empty input. Otherwise the value list gathers the
  // bytes and is given interpret to run on the gathered values.
  return parseValues(values_, bytes, length, [this] { return interpret(); });
}

int RVSVInfoPacket::interpret() {
  // Fewer than eight values is a format error. Checking the count first means all eight positions
  // can be read below.
  if (values_.count() < kMinValues) {
    return -1;
  }
  const RVSValue* v[kMinValues];
  for (int i = 0; i < kMinValues; ++i) {
    v[i] = values_.at(i);
  }
  // Every type is checked before any field is assigned, so a list with a wrong type leaves the
  // previous fields as they were. Positions 2, 3, 6 and 7 must be 32-bit integers, 4 and 5
  // rationals, and 8 a block.
  const bool typesOk = isTimeBase(v[0]) && v[1]->type() == RVSValue::kInt32 && v[2]->type() == RVSValue::kInt32 &&
                       v[3]->type() == RVSValue::kRational && v[4]->type() == RVSValue::kRational &&
                       v[5]->type() == RVSValue::kInt32 && v[6]->type() == RVSValue::kInt32 && isBlock(v[7]);
  // A ninth value is optional, but when present it must be a 32-bit integer.
  const RVSValue* ninth = values_.at(kMinValues);
  if (!typesOk || (ninth != nullptr && ninth->type() != RVSValue::kInt32)) {
    return -1;
  }
  readTimeBase(v[0], timeBase_, timeBaseNum_, timeBaseDen_);
  integer2_ = v[1]->asInt();
  integer3_ = v[2]->asInt();
  v[3]->asRational(decoderNum_, decoderDen_);
  v[4]->asRational(rational5Num_, rational5Den_);
  bitsPerSample_ = v[5]->asInt();
  bFrameDelay_ = v[6]->asInt();
  // A failed block copy is a format error (-1), and the packet stays incomplete.
  if (!copyBlock(v[7], config_, configLength_)) {
    return -1;
  }
  trailing_ = ninth != nullptr ? ninth->asInt() : 0;
  // The list is emptied once its values live in fields; write rebuilds it.
  values_.clear();
  complete_ = true;
  return 0;
}

int RVSVInfoPacket::write(RVSSink& sink) {
  values_.clear();
  // Values go out in the positions interpret reads them from, and rationalForm_ picks the form of
  // the time base. bitRate_ has no position and is not written.
  addTimeBase(values_, rationalForm_, timeBaseNum_, timeBaseDen_, timeBase_);
  values_.addInt32(integer2_);
  values_.addInt32(integer3_);
  values_.addRational(decoderNum_, decoderDen_);
  values_.addRational(rational5Num_, rational5Den_);
  values_.addInt32(bitsPerSample_);
  values_.addInt32(bFrameDelay_);
  values_.addBlock(config_, configLength_);
  // A 0 is left out, and a parser reads a missing ninth value back as 0.
  if (trailing_ != 0) {
    values_.addInt32(trailing_);
  }
  return writeAndClear(values_, sink);
}

void RVSVInfoPacket::reset() {
  std::free(config_);
  config_ = nullptr;
  configLength_ = 0;
  // -1.0 marks an unknown time base.
  timeBase_ = -1.0;
  timeBaseNum_ = timeBaseDen_ = integer2_ = integer3_ = 0;
  decoderNum_ = decoderDen_ = rational5Num_ = rational5Den_ = 0;
  bitsPerSample_ = bFrameDelay_ = trailing_ = bitRate_ = 0;
  complete_ = false;
  rationalForm_ = false;
  values_.clear();
}

void RVSVInfoPacket::setTimeBase(double seconds) {
  timeBase_ = seconds;
  // Numerator 1 and denominator -1 make a time base set as a double read the same as a parsed
  // double one.
  timeBaseNum_ = 1;
  timeBaseDen_ = -1;
  rationalForm_ = false;
}

void RVSVInfoPacket::setTimeBase(std::int32_t numerator, std::int32_t denominator) {
  timeBaseNum_ = numerator;
  timeBaseDen_ = denominator;
  // A zero denominator gives the unknown value -1.0 instead of dividing by zero. Example: 1 /
  // 90000 gives about 0.0000111 seconds per tick.
  timeBase_ = denominator == 0 ? -1.0 : static_cast<double>(numerator) / denominator;
  rationalForm_ = true;
}

void RVSVInfoPacket::setIntegers(std::int32_t integer2, std::int32_t integer3) {
  integer2_ = integer2;
  integer3_ = integer3;
}

void RVSVInfoPacket::setDecoderTimeBase(std::int32_t numerator, std::int32_t denominator) {
  decoderNum_ = numerator;
  decoderDen_ = denominator;
}

void RVSVInfoPacket::setRational5(std::int32_t numerator, std::int32_t denominator) {
  rational5Num_ = numerator;
  rational5Den_ = denominator;
}

// The result is replaceBuffer's, which updates config_ and configLength_ together.
bool RVSVInfoPacket::setConfig(const std::uint8_t* bytes, int length) {
  return replaceBuffer(config_, configLength_, bytes, length);
}

}  // namespace ServerCore::RVSInfoPackets
