// Common interface of every RVS packet part: incremental parse, write, completeness, reset.
#pragma once

#include <cstdint>

#include "rvs/RVSSink.h"

namespace ServerCore {

class RVSBasePacket {
 public:
  virtual ~RVSBasePacket() = default;

  // Consumes received bytes from any split of the stream; returns the count consumed (0 to
  // `length`), or a negative value on a format or resource error.
  virtual int parse(const std::uint8_t* bytes, int length) = 0;
  // Writes the whole part, one send per piece, into a socket or memory; 1, or -1 on the first failed send.
  virtual int write(RVSSink& sink) = 0;
  virtual bool isComplete() const = 0;
  // Frees every part and buffer: back to the freshly constructed state.
  virtual void reset() = 0;
};

}  // namespace ServerCore
