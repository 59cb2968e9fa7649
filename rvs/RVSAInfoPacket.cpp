// Audio information: value list checked by position and type, then copied into fields.
#include "rvs/RVSAInfoPacket.h"

#include <cstdlib>

#include "rvs/RVSInfoValues.h"

namespace ServerCore::RVSInfoPackets {

// config_ is owned and was allocated with malloc by replaceBuffer, so it is released with free.
RVSAInfoPacket::~RVSAInfoPacket() { std::free(config_); }

// Once complete, no bytes are consumed until reset() is called.
int RVSAInfoPacket::parse(const std::uint8_t* bytes, int length) {
  if (complete_ || length < 1) {
    return 0;
  }
  return parseValues(values_, bytes, length, [this] { return interpret(); });
}

// Positions 0 to 3 must be a time base, two int32 values and a byte block. Position 4, the codec,
// is optional and is treated as absent when at(4) gives null.
int RVSAInfoPacket::interpret() {
  if (values_.count() < kMinValues) {
    return -1;
  }
  const RVSValue* timeBase = values_.at(0);
  const RVSValue* rate = values_.at(1);
  const RVSValue* bits = values_.at(2);
  const RVSValue* config = values_.at(3);
  const RVSValue* codec = values_.at(4);
  if (!isTimeBase(timeBase) || rate->type() != RVSValue::kInt32 || bits->type() != RVSValue::kInt32 ||
      !isBlock(config) || (codec != nullptr && codec->type() != RVSValue::kInt32)) {
    return -1;
  }
  readTimeBase(timeBase, timeBase_, timeBaseNum_, timeBaseDen_);
  sampleRate_ = rate->asInt();
  bitsPerSample_ = bits->asInt();
  // If the block cannot be copied, the packet stays incomplete and the error is returned.
  if (!copyBlock(config, config_, configLength_)) {
    return -1;
  }
  codec_ = codec != nullptr ? codec->asInt() : 0;
  // The list is emptied once its values live in the fields.
  values_.clear();
  complete_ = true;
  return 0;
}

// The list is rebuilt from the fields. A zero codec is left out, so reading the packet back gives
// 0 again.
int RVSAInfoPacket::write(RVSSink& sink) {
  values_.clear();
  addTimeBase(values_, rationalForm_, timeBaseNum_, timeBaseDen_, timeBase_);
  values_.addInt32(sampleRate_);
  values_.addInt32(bitsPerSample_);
  values_.addBlock(config_, configLength_);
  if (codec_ != 0) {
    values_.addInt32(codec_);
  }
  return writeAndClear(values_, sink);
}

void RVSAInfoPacket::reset() {
  std::free(config_);
  config_ = nullptr;
  configLength_ = 0;
  timeBase_ = -1.0;
  timeBaseNum_ = timeBaseDen_ = sampleRate_ = bitsPerSample_ = codec_ = bitRate_ = 0;
  complete_ = false;
  values_.clear();
}

void RVSAInfoPacket::setTimeBase(std::int32_t numerator, std::int32_t denominator) {
  timeBaseNum_ = numerator;
  timeBaseDen_ = denominator;
  // A zero denominator gives -1.0, the same rule readTimeBase uses.
  timeBase_ = denominator == 0 ? -1.0 : static_cast<double>(numerator) / denominator;
}

// The rational 1/-1 marks a time base that was given as a double, as readTimeBase sets it.
void RVSAInfoPacket::setTimeBase(double seconds) {
  timeBase_ = seconds;
  timeBaseNum_ = 1;
  timeBaseDen_ = -1;
}

bool RVSAInfoPacket::setConfig(const std::uint8_t* bytes, int length) {
  return replaceBuffer(config_, configLength_, bytes, length);
}

}  // namespace ServerCore::RVSInfoPackets
