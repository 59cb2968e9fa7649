// libFuzzer target: any byte stream, cut into pieces the input itself chooses, parsed packet after packet.
#include <cstddef>
#include <cstdint>

#include "rvs/RVSPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte picks the piece size, so splits of every kind are explored.
  const int piece = data[0] % 64 + 1;
  ++data;
  --size;
  ServerCore::RVSPacket packet;
  std::size_t at = 0;
  while (at < size) {
    const int length = static_cast<int>(size - at < static_cast<std::size_t>(piece) ? size - at : piece);
    const int used = packet.parse(data + at, length);
    if (used < 0) return 0;
    if (used > length) __builtin_trap();  // consumed more than it was given
    at += static_cast<std::size_t>(used);
    if (packet.isComplete()) {
      packet.reset();
    } else if (used < length) {
      __builtin_trap();  // an unfinished packet must take every byte it is offered
    }
  }
  return 0;
}
