// Sends written packet pieces through a JSocket's send-everything call.
#pragma once

#include "viewer/rvs/JSocket.h"
#include "rvs/RVSSink.h"

namespace ServerCore {

class RVSSocketSink : public RVSSink {
 public:
  explicit RVSSocketSink(ZeltoNet::JSocket& socket) : socket_(socket) {}
  int send(const std::uint8_t* bytes, int length) override { return socket_.sendAll(bytes, length); }

 private:
  ZeltoNet::JSocket& socket_;
};

}  // namespace ServerCore
