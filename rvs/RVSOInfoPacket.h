// Programme information: duration in seconds (negative for a live stream), optional integer.
#pragma once

#include <cstdint>

#include "rvs/RVSBasePacket.h"
#include "rvs/RVSValueList.h"

namespace ServerCore::RVSInfoPackets {

class RVSOInfoPacket : public ServerCore::RVSBasePacket {
 public:
  RVSOInfoPacket() = default;
  RVSOInfoPacket(const RVSOInfoPacket&) = delete;
  RVSOInfoPacket& operator=(const RVSOInfoPacket&) = delete;

  int parse(const std::uint8_t* bytes, int length) override;
  int write(RVSSink& sink) override;
  bool isComplete() const override { return complete_; }
  void reset() override;

  double duration() const { return duration_; }
  bool isLive() const { return duration_ < 0.0; }
  std::int32_t trailing() const { return trailing_; }

  void setDuration(double seconds) { duration_ = seconds; }
  // Left out on the wire when 0.
  void setTrailing(std::int32_t value) { trailing_ = value; }

 private:
  int interpret();

  double duration_ = -1.0;
  std::int32_t trailing_ = 0;
  bool complete_ = false;
  RVSValueList values_;
};

}  // namespace ServerCore::RVSInfoPackets
