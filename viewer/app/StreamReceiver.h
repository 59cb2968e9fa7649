// The viewer's RVS receiver with a limit on silence: a server that keeps the connection open but
// stops sending ends the stream instead of leaving the viewer waiting for ever.
#pragma once

#include "viewer/rvs/RVSReceiverEngine.h"

namespace VidarinCore {

class StreamReceiver : public RVSReceiver::RVSReceiverEngine {
 public:
  // Every stream sends several times a second (trick play every 0.4 s); this much silence means
  // the server is gone.
  static constexpr int kSilenceLimitSeconds = 15;

  void onConnect() override;
};

}  // namespace VidarinCore
