// Common interface of every RVS packet part: incremental parse, write, completeness, reset.
#pragma once

#include <cstdint>

#include "viewer/rvs/RVSSink.h"

namespace ZeltoNet {
class JSocket;
}

namespace ServerCore {

class RVSBasePacket {
 public:
  virtual ~RVSBasePacket() = default;

  // Consumes received bytes from any split of the stream; returns the count consumed (0 to
  // `length`), or a negative value on a format or resource error.
  virtual int parse(const std::uint8_t* bytes, int length) = 0;
  // Writes the whole part through the socket's send-everything call; 1, or -1 on the first failed send.
  int write(ZeltoNet::JSocket& socket);
  // The same, into any sink (memory for tests and the server's batched sends).
  virtual int writeTo(RVSSink& sink) = 0;
  virtual bool isComplete() const = 0;
  // Frees every part and buffer: back to the freshly constructed state.
  virtual void reset() = 0;
};

}  // namespace ServerCore
