// Parsing steps shared by the packet parts: feeding parts in wire order, copying a declared body.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "rvs/RVSBasePacket.h"

namespace ServerCore {

// Feeds bytes[used..length) to the present parts in the given order, each until it is complete.
// Returns the new count consumed, or -1 when a part fails; `complete` tells whether every present
// part (null entries are absent parts) is complete, which holds at once when none is present.
int feedParts(std::initializer_list<RVSBasePacket*> parts, const std::uint8_t* bytes, int used, int length,
              bool& complete);

// Collects header bytes that may arrive over several calls; returns the bytes taken. The header
// is whole once `held` reaches `size`.
int collectHeader(std::uint8_t* header, int& held, int size, const std::uint8_t* bytes, int available);

// Copies up to the rest of a body of `declared` bytes into `body`; returns the bytes taken, or -33
// when more than declared were counted. `complete` is set once the whole body is held.
int copyBody(std::uint8_t* body, int& received, int declared, const std::uint8_t* bytes, int available, bool& complete);

}  // namespace ServerCore
