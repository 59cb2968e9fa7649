// The viewer's RVS receiver with a limit on silence.
#include "viewer/app/StreamReceiver.h"

#include <sys/socket.h>
#include <sys/time.h>

namespace VidarinCore {

void StreamReceiver::onConnect() {
  // A receive that waits longer than this fails like a closed connection.
  timeval limit{};
  limit.tv_sec = kSilenceLimitSeconds;
  if (socketHandle() >= 0) setsockopt(socketHandle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  RVSReceiverEngine::onConnect();
}

}  // namespace VidarinCore
