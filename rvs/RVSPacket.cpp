// Outer packet: parts travel as information block, video unit, audio unit, command.
#include "rvs/RVSPacket.h"

#include "rvs/RVSParseSteps.h"

namespace ServerCore {

int RVSPacket::parse(const std::uint8_t* bytes, int length) {
  if (complete_ || length < 1) {
    return 0;
  }
  int used = 0;
  // sequence_ stays -1 until the header byte is read, so only the first call creates parts, and
  // later calls go straight to feeding them. Example: header 0x3D gives sequence 3 with video,
  // audio and info parts but no command.
  if (sequence_ < 0) {
    const std::uint8_t header = bytes[0];
    used = 1;
    if (header & kVideoBit) video_ = std::make_unique<RVSPacketBaseMultimedia>();
    if (header & kAudioBit) audio_ = std::make_unique<RVSPacketBaseMultimedia>();
    if (header & kCommandBit) command_ = std::make_unique<RVSPacketC>();
    if (header & kInfoBit) info_ = std::make_unique<RVSPacketO>();
    sequence_ = header >> 4;
  }
  // A header without parts is complete at once (see RVSPacketO::parse).
  return feedParts({info_.get(), video_.get(), audio_.get(), command_.get()}, bytes, used, length, complete_);
}

int RVSPacket::write(RVSSink& sink) {
  // A packet that was never parsed and never given a sequence writes 0. The presence bits are
  // disjoint, so the sum equals their OR: sequence 2 with video and audio gives 32 + 8 + 4 = 0x2C.
  const int sequence = sequence_ < 0 ? 0 : sequence_;
  const auto header = static_cast<std::uint8_t>(sequence * 16 + (video_ ? kVideoBit : 0) + (audio_ ? kAudioBit : 0) +
                                                (command_ ? kCommandBit : 0) + (info_ ? kInfoBit : 0));
  if (sink.send(&header, 1) < 0) {
    return -1;
  }
  // The parts go out in the same order that parse feeds them in, so the reader takes them back in
  // that order.
  RVSBasePacket* parts[] = {info_.get(), video_.get(), audio_.get(), command_.get()};
  for (RVSBasePacket* part : parts) {
    if (part != nullptr && part->write(sink) < 0) {
      return -1;
    }
  }
  return 1;
}

void RVSPacket::reset() {
  complete_ = false;
  // The sequence goes back to -1 so the next parse reads a fresh header byte and recreates the
  // parts.
  sequence_ = -1;
  video_.reset();
  audio_.reset();
  command_.reset();
  info_.reset();
}

void RVSPacket::setSequence(int sequence) {
  // Only four bits of the header byte hold the sequence number.
  if (sequence >= 0 && sequence <= 15) {
    sequence_ = sequence;
  }
}

}  // namespace ServerCore
