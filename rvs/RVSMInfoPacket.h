// Metadata block of an information block: 32-bit length and opaque bytes.
#pragma once

#include <cstdint>

#include "rvs/RVSBasePacket.h"
#include "rvs/RVSOwnedBytes.h"

namespace ServerCore::RVSInfoPackets {

class RVSMInfoPacket : public ServerCore::RVSBasePacket {
 public:
  // Metadata is small text-like data; a larger declared length is a hostile or broken peer.
  static constexpr std::int32_t kMaxLength = 16 << 20;

  RVSMInfoPacket() = default;
  ~RVSMInfoPacket() override = default;
  RVSMInfoPacket(const RVSMInfoPacket&) = delete;
  RVSMInfoPacket& operator=(const RVSMInfoPacket&) = delete;

  int parse(const std::uint8_t* bytes, int length) override;
  int write(RVSSink& sink) override;
  bool isComplete() const override { return complete_; }
  void reset() override;

  std::int32_t length() const { return length_; }
  const std::uint8_t* data() const { return data_.data(); }
  // Building: copies the bytes; false when out of memory or negative.
  bool setData(const std::uint8_t* bytes, std::int32_t length);

 private:
  std::int32_t length_ = 0;
  std::int32_t received_ = 0;
  int headerHeld_ = 0;
  std::uint8_t header_[4] = {};
  bool complete_ = false;
  RVSOwnedBytes data_;
};

}  // namespace ServerCore::RVSInfoPackets
