// Command packet: sequence number and command code in one byte, then a value list.
#pragma once

#include <cstdint>

#include "rvs/RVSBasePacket.h"
#include "rvs/RVSValueList.h"

namespace ServerCore {

class RVSPacketC : public RVSBasePacket {
 public:
  // Command codes the viewer sends and the server answers.
  enum Code : int {
    kOpen = 1,         // text path, optional double start position in seconds
    kFastForward = 4,  // 1-byte speed multiplier, double position in seconds
    kSeek = 5,         // double position in seconds; also back to normal speed
    kRewind = 6,       // 1-byte speed multiplier, double position in seconds
  };

  RVSPacketC() = default;
  RVSPacketC(const RVSPacketC&) = delete;
  RVSPacketC& operator=(const RVSPacketC&) = delete;

  int parse(const std::uint8_t* bytes, int length) override;
  int write(RVSSink& sink) override;
  bool isComplete() const override { return complete_; }
  void reset() override;

  void setSequence(int sequence) { sequence_ = sequence; }
  void setCode(int code) { code_ = code; }
  // -1 until the header byte has been parsed or set.
  int sequence() const { return sequence_; }
  int code() const { return code_; }
  RVSValueList& values() { return values_; }
  const RVSValueList& values() const { return values_; }

  // At most this many values are valid for a code; -1 for codes nothing is valid for.
  static int maxValuesFor(int code);

 private:
  int validate() const;

  RVSValueList values_;
  int maxValues_ = -1;
  bool complete_ = false;
  int sequence_ = -1;
  int code_ = -1;
};

}  // namespace ServerCore
