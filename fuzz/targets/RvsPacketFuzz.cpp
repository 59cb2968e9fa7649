// libFuzzer target: the RVS packet parser over any byte stream, cut into pieces the input chooses.
#include <cstddef>
#include <cstdint>

#include "fuzz/support/Pieces.h"
#include "rvs/RVSPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kelvofuzz::Pieces pieces(data, size);
  ServerCore::RVSPacket packet;
  while (!pieces.done()) {
    const std::uint8_t* piece;
    const int length = static_cast<int>(pieces.next(piece));
    int at = 0;
    while (at < length) {
      const int used = packet.parse(piece + at, length - at);
      if (used < 0) return 0;
      if (used > length - at) __builtin_trap();  // consumed more than it was given
      at += used;
      if (packet.isComplete()) {
        packet.reset();
      } else if (at < length) {
        __builtin_trap();  // an unfinished packet must take every byte it is offered
      }
    }
  }
  return 0;
}
