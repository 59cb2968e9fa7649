// One media unit (video or audio): 16-bit payload length, 32-bit timestamp, payload.
//
// Video units carry H.264 in Annex B form (start codes); the decoder configuration announced in
// the video information is Annex B too (SPS and PPS with start codes), and the server repeats SPS
// and PPS in-band before every key frame, so decoding can start at any key frame. An access unit
// larger than kMaxPayload is sent as consecutive video units with the same timestamp, which the
// receiver joins back into one before decoding. Audio units carry one coded audio frame each.
// The timestamp is the presentation time in ticks of the announced stream time base.
#pragma once

#include <cstdint>

#include "rvs/RVSBasePacket.h"
#include "rvs/RVSOwnedBytes.h"

namespace ServerCore {

class RVSPacketBaseMultimedia : public RVSBasePacket {
 public:
  using Deleter = RVSOwnedBytes::Deleter;
  // The 16-bit length field bounds a unit's payload.
  static constexpr int kMaxPayload = 65535;
  static constexpr int kHeaderSize = 6;  // 16-bit length and 32-bit timestamp

  RVSPacketBaseMultimedia() = default;
  ~RVSPacketBaseMultimedia() override;
  RVSPacketBaseMultimedia(const RVSPacketBaseMultimedia&) = delete;
  RVSPacketBaseMultimedia& operator=(const RVSPacketBaseMultimedia&) = delete;

  int parse(const std::uint8_t* bytes, int length) override;
  int write(RVSSink& sink) override;
  bool isComplete() const override { return complete_; }
  void reset() override;

  const std::uint8_t* payload() const { return payload_.data(); }
  int length() const { return length_; }
  std::uint32_t timestamp() const { return timestamp_; }

  // Building: copies the bytes (at most kMaxPayload); false when too long or out of memory.
  bool setPayload(const std::uint8_t* bytes, int length);
  // Building without a copy: the unit frees `bytes` with `deleter` (nullptr: the caller keeps
  // ownership and the bytes must outlive the unit).
  bool attachPayload(std::uint8_t* bytes, int length, Deleter deleter);
  void setTimestamp(std::uint32_t timestamp) { timestamp_ = timestamp; }
  // Hands the payload to the caller, who frees it with std::free; the unit keeps its length.
  std::uint8_t* takePayload();

 private:
  void markBuilt(int length);

  RVSOwnedBytes payload_;
  std::uint32_t timestamp_ = 0;
  int length_ = 0;
  bool complete_ = false;
  int headerHeld_ = 0;
  std::uint8_t header_[kHeaderSize] = {};
  int received_ = 0;
};

}  // namespace ServerCore
