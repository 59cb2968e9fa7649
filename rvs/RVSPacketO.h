// Information block: flags byte, then programme, metadata, video and audio information as flagged.
#pragma once

#include <cstdint>
#include <memory>

#include "rvs/RVSAInfoPacket.h"
#include "rvs/RVSBasePacket.h"
#include "rvs/RVSMInfoPacket.h"
#include "rvs/RVSOInfoPacket.h"
#include "rvs/RVSVInfoPacket.h"

namespace ServerCore {

class RVSPacketO : public RVSBasePacket {
 public:
  // Flag bits of the header byte; the upper three bits are ignored.
  static constexpr int kProgramme = 0x10;
  static constexpr int kEndOfStream = 0x08;
  static constexpr int kMetadata = 0x04;
  static constexpr int kVideo = 0x02;
  static constexpr int kAudio = 0x01;

  RVSPacketO() = default;
  RVSPacketO(const RVSPacketO&) = delete;
  RVSPacketO& operator=(const RVSPacketO&) = delete;

  int parse(const std::uint8_t* bytes, int length) override;
  int write(RVSSink& sink) override;
  bool isComplete() const override { return complete_; }
  void reset() override;

  // -1 until the header byte has been parsed.
  int flags() const { return flags_; }
  bool endOfStream() const { return endOfStream_; }
  void setEndOfStream(bool endOfStream) { endOfStream_ = endOfStream; }

  RVSInfoPackets::RVSOInfoPacket* programme() const { return programme_.get(); }
  RVSInfoPackets::RVSMInfoPacket* metadata() const { return metadata_.get(); }
  RVSInfoPackets::RVSVInfoPacket* video() const { return video_.get(); }
  RVSInfoPackets::RVSAInfoPacket* audio() const { return audio_.get(); }
  // Attaching replaces (and deletes) a part already in the slot.
  void setProgramme(std::unique_ptr<RVSInfoPackets::RVSOInfoPacket> part) { programme_ = std::move(part); }
  void setMetadata(std::unique_ptr<RVSInfoPackets::RVSMInfoPacket> part) { metadata_ = std::move(part); }
  void setVideo(std::unique_ptr<RVSInfoPackets::RVSVInfoPacket> part) { video_ = std::move(part); }
  void setAudio(std::unique_ptr<RVSInfoPackets::RVSAInfoPacket> part) { audio_ = std::move(part); }
  // Take a part out, leaving the slot empty.
  std::unique_ptr<RVSInfoPackets::RVSOInfoPacket> takeProgramme() { return std::move(programme_); }
  std::unique_ptr<RVSInfoPackets::RVSMInfoPacket> takeMetadata() { return std::move(metadata_); }
  std::unique_ptr<RVSInfoPackets::RVSVInfoPacket> takeVideo() { return std::move(video_); }
  std::unique_ptr<RVSInfoPackets::RVSAInfoPacket> takeAudio() { return std::move(audio_); }

 private:
  int flags_ = -1;
  bool complete_ = false;
  bool endOfStream_ = false;
  std::unique_ptr<RVSInfoPackets::RVSOInfoPacket> programme_;
  std::unique_ptr<RVSInfoPackets::RVSMInfoPacket> metadata_;
  std::unique_ptr<RVSInfoPackets::RVSVInfoPacket> video_;
  std::unique_ptr<RVSInfoPackets::RVSAInfoPacket> audio_;
};

}  // namespace ServerCore
