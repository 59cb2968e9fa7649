// Video stream information: time base, decoder time base, B-frame delay, decoder configuration.
//
// Value positions: 1 time base (double or rational), 2 and 3 picture width and height, 4 decoder
// time base (one frame), 5 sample aspect ratio, 6 bits per sample, 7 B-frame delay, 8 decoder
// configuration (Annex B SPS and PPS, may be empty), 9 optional integer.
#pragma once

#include <cstdint>

#include "rvs/RVSBasePacket.h"
#include "rvs/RVSValueList.h"

namespace ServerCore::RVSInfoPackets {

class RVSVInfoPacket : public ServerCore::RVSBasePacket {
 public:
  static constexpr int kMinValues = 8;

  RVSVInfoPacket() = default;
  ~RVSVInfoPacket() override;
  RVSVInfoPacket(const RVSVInfoPacket&) = delete;
  RVSVInfoPacket& operator=(const RVSVInfoPacket&) = delete;

  int parse(const std::uint8_t* bytes, int length) override;
  int write(RVSSink& sink) override;
  bool isComplete() const override { return complete_; }
  void reset() override;

  // Seconds per timestamp tick of the video units; -1.0 when unknown.
  double timeBase() const { return timeBase_; }
  // Numerator 1 and denominator -1 when the time base arrived as a double.
  std::int32_t timeBaseNum() const { return timeBaseNum_; }
  std::int32_t timeBaseDen() const { return timeBaseDen_; }
  std::int32_t integer2() const { return integer2_; }
  std::int32_t integer3() const { return integer3_; }
  std::int32_t decoderTimeBaseNum() const { return decoderNum_; }
  std::int32_t decoderTimeBaseDen() const { return decoderDen_; }
  std::int32_t rational5Num() const { return rational5Num_; }
  std::int32_t rational5Den() const { return rational5Den_; }
  std::int32_t bitsPerSample() const { return bitsPerSample_; }
  std::int32_t bFrameDelay() const { return bFrameDelay_; }
  const std::uint8_t* config() const { return config_; }
  int configLength() const { return configLength_; }
  std::int32_t trailing() const { return trailing_; }
  // No wire value fills it; the decoder gets 0.
  std::int32_t bitRate() const { return bitRate_; }
  bool rationalForm() const { return rationalForm_; }

  // Building. A time base set as a fraction is written as a rational.
  void setTimeBase(double seconds);
  void setTimeBase(std::int32_t numerator, std::int32_t denominator);
  void setIntegers(std::int32_t integer2, std::int32_t integer3);
  void setDecoderTimeBase(std::int32_t numerator, std::int32_t denominator);
  void setRational5(std::int32_t numerator, std::int32_t denominator);
  void setBitsPerSample(std::int32_t bits) { bitsPerSample_ = bits; }
  void setBFrameDelay(std::int32_t frames) { bFrameDelay_ = frames; }
  bool setConfig(const std::uint8_t* bytes, int length);
  // Left out on the wire when 0.
  void setTrailing(std::int32_t value) { trailing_ = value; }

 private:
  int interpret();

  double timeBase_ = -1.0;
  std::int32_t timeBaseNum_ = 0;
  std::int32_t timeBaseDen_ = 0;
  std::int32_t integer2_ = 0;
  std::int32_t integer3_ = 0;
  std::int32_t decoderNum_ = 0;
  std::int32_t decoderDen_ = 0;
  std::int32_t rational5Num_ = 0;
  std::int32_t rational5Den_ = 0;
  std::int32_t bitsPerSample_ = 0;
  std::int32_t bFrameDelay_ = 0;
  std::uint8_t* config_ = nullptr;
  int configLength_ = 0;
  std::int32_t trailing_ = 0;
  bool complete_ = false;
  bool rationalForm_ = false;
  RVSValueList values_;
  std::int32_t bitRate_ = 0;
};

}  // namespace ServerCore::RVSInfoPackets
