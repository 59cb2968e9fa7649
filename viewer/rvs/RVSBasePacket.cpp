// Socket writing of packet parts, shared by every part through RVSSocketSink.
#include "viewer/rvs/RVSBasePacket.h"

#include "viewer/rvs/RVSPacket.h"
#include "viewer/rvs/RVSSocketSink.h"

namespace ServerCore {

int RVSBasePacket::write(ZeltoNet::JSocket& socket) {
  RVSSocketSink sink(socket);
  return writeTo(sink);
}

int RVSPacket::write(ZeltoNet::JSocket& socket) {
  RVSSocketSink sink(socket);
  return writeTo(sink);
}

}  // namespace ServerCore
