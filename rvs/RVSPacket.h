// The outer RVS packet: a header byte (sequence number, presence bits) and up to four parts.
#pragma once

#include <cstdint>
#include <memory>

#include "rvs/RVSPacketBaseMultimedia.h"
#include "rvs/RVSPacketC.h"
#include "rvs/RVSPacketO.h"
#include "rvs/RVSSink.h"

namespace ServerCore {

class RVSPacket {
 public:
  // Presence bits of the header byte; the upper four bits are the sequence number.
  static constexpr int kVideoBit = 0x08;
  static constexpr int kAudioBit = 0x04;
  static constexpr int kCommandBit = 0x02;
  static constexpr int kInfoBit = 0x01;

  RVSPacket() = default;
  virtual ~RVSPacket() = default;
  RVSPacket(const RVSPacket&) = delete;
  RVSPacket& operator=(const RVSPacket&) = delete;

  // Consumes bytes from any split of the stream: the count consumed, or -1 on a format error.
  int parse(const std::uint8_t* bytes, int length);
  // One send per piece; 1, or -1 as soon as a send fails.
  int write(RVSSink& sink);
  bool isComplete() const { return complete_; }
  void reset();

  // Sequence number of the parsed header, -1 before it.
  int sequence() const { return sequence_; }
  // Accepts 0 to 15 only; any other value is ignored.
  void setSequence(int sequence);

  RVSPacketBaseMultimedia* video() const { return video_.get(); }
  RVSPacketBaseMultimedia* audio() const { return audio_.get(); }
  RVSPacketC* command() const { return command_.get(); }
  RVSPacketO* info() const { return info_.get(); }
  // Attaching replaces (and deletes) a part already in the slot.
  void setVideo(std::unique_ptr<RVSPacketBaseMultimedia> part) { video_ = std::move(part); }
  void setAudio(std::unique_ptr<RVSPacketBaseMultimedia> part) { audio_ = std::move(part); }
  void setCommand(std::unique_ptr<RVSPacketC> part) { command_ = std::move(part); }
  void setInfo(std::unique_ptr<RVSPacketO> part) { info_ = std::move(part); }
  // Take a part out (e.g. to queue a media unit without copying it), leaving the slot empty.
  std::unique_ptr<RVSPacketBaseMultimedia> takeVideo() { return std::move(video_); }
  std::unique_ptr<RVSPacketBaseMultimedia> takeAudio() { return std::move(audio_); }
  std::unique_ptr<RVSPacketC> takeCommand() { return std::move(command_); }
  std::unique_ptr<RVSPacketO> takeInfo() { return std::move(info_); }

 private:
  bool complete_ = false;
  int sequence_ = -1;
  std::unique_ptr<RVSPacketBaseMultimedia> video_;
  std::unique_ptr<RVSPacketBaseMultimedia> audio_;
  std::unique_ptr<RVSPacketC> command_;
  std::unique_ptr<RVSPacketO> info_;
};

}  // namespace ServerCore
