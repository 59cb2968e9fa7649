// Audio stream information: time base, sample rate, bits per sample, decoder configuration, codec.
//
// Audio units carry one coded frame each, as the source file holds it: AAC from MP4 or Matroska
// arrives raw, with the AudioSpecificConfig as decoder configuration; AAC from MPEG-TS arrives as
// ADTS frames, which carry their own configuration, so the configuration bytes are empty. MP3 and
// AC-3 need no configuration.
#pragma once

#include <cstdint>

#include "rvs/RVSBasePacket.h"
#include "rvs/RVSValueList.h"

namespace ServerCore::RVSInfoPackets {

class RVSAInfoPacket : public ServerCore::RVSBasePacket {
 public:
  static constexpr int kMinValues = 4;
  // Codec selector values; anything else, or none, means AAC.
  static constexpr std::int32_t kCodecAAC = 1;
  static constexpr std::int32_t kCodecMP3 = 2;
  static constexpr std::int32_t kCodecAC3 = 3;

  RVSAInfoPacket() = default;
  // `rationalForm`: write the time base as a rational instead of a double.
  explicit RVSAInfoPacket(bool rationalForm) : rationalForm_(rationalForm) {}
  ~RVSAInfoPacket() override;
  RVSAInfoPacket(const RVSAInfoPacket&) = delete;
  RVSAInfoPacket& operator=(const RVSAInfoPacket&) = delete;

  int parse(const std::uint8_t* bytes, int length) override;
  int write(RVSSink& sink) override;
  bool isComplete() const override { return complete_; }
  void reset() override;

  double timeBase() const { return timeBase_; }
  std::int32_t timeBaseNum() const { return timeBaseNum_; }
  std::int32_t timeBaseDen() const { return timeBaseDen_; }
  std::int32_t sampleRate() const { return sampleRate_; }
  std::int32_t bitsPerSample() const { return bitsPerSample_; }
  const std::uint8_t* config() const { return config_; }
  int configLength() const { return configLength_; }
  // 0 when absent.
  std::int32_t codecSelector() const { return codec_; }
  std::int32_t bitRate() const { return bitRate_; }
  bool rationalForm() const { return rationalForm_; }

  // Building: the time base is kept both ways; the rational-form flag decides what is written.
  void setTimeBase(std::int32_t numerator, std::int32_t denominator);
  void setTimeBase(double seconds);
  void setSampleRate(std::int32_t hertz) { sampleRate_ = hertz; }
  void setBitsPerSample(std::int32_t bits) { bitsPerSample_ = bits; }
  bool setConfig(const std::uint8_t* bytes, int length);
  // Left out on the wire when 0.
  void setCodecSelector(std::int32_t codec) { codec_ = codec; }

 private:
  int interpret();

  double timeBase_ = -1.0;
  std::int32_t timeBaseNum_ = 0;
  std::int32_t timeBaseDen_ = 0;
  std::int32_t sampleRate_ = 0;
  std::int32_t bitsPerSample_ = 0;
  std::uint8_t* config_ = nullptr;
  int configLength_ = 0;
  std::int32_t codec_ = 0;
  bool complete_ = false;
  bool rationalForm_ = false;
  RVSValueList values_;
  std::int32_t bitRate_ = 0;
};

}  // namespace ServerCore::RVSInfoPackets
