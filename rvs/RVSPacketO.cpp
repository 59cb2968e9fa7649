// Information block: the flagged parts are fed in wire order, each until it is complete.
#include "rvs/RVSPacketO.h"

#include "rvs/RVSParseSteps.h"

namespace ServerCore {

using namespace RVSInfoPackets;

int RVSPacketO::parse(const std::uint8_t* bytes, int length) {
  if (complete_ || length < 1) {
    return 0;
  }
  int used = 0;
  if (flags_ < 0) {
    flags_ = bytes[0];
    used = 1;
    if (flags_ & kProgramme) programme_ = std::make_unique<RVSOInfoPacket>();
    if (flags_ & kMetadata) metadata_ = std::make_unique<RVSMInfoPacket>();
    if (flags_ & kVideo) video_ = std::make_unique<RVSVInfoPacket>();
    if (flags_ & kAudio) audio_ = std::make_unique<RVSAInfoPacket>();
    endOfStream_ = (flags_ & kEndOfStream) != 0;
  }
  // A block with nothing behind its flags (end of stream alone) is complete at once, so the
  // last packet of a stream is delivered without waiting for a byte that never comes.
  return feedParts({programme_.get(), metadata_.get(), video_.get(), audio_.get()}, bytes, used, length, complete_);
}

int RVSPacketO::write(RVSSink& sink) {
  const auto flags = static_cast<std::uint8_t>((programme_ ? kProgramme : 0) | (endOfStream_ ? kEndOfStream : 0) |
                                               (metadata_ ? kMetadata : 0) | (video_ ? kVideo : 0) |
                                               (audio_ ? kAudio : 0));
  if (sink.send(&flags, 1) < 0) {
    return -1;
  }
  RVSBasePacket* parts[] = {programme_.get(), metadata_.get(), video_.get(), audio_.get()};
  for (RVSBasePacket* part : parts) {
    if (part != nullptr && part->write(sink) < 0) {
      return -1;
    }
  }
  return 1;
}

void RVSPacketO::reset() {
  flags_ = -1;
  complete_ = false;
  endOfStream_ = false;
  programme_.reset();
  metadata_.reset();
  video_.reset();
  audio_.reset();
}

}  // namespace ServerCore
