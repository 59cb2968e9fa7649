// readPacket with a deadline, so a receive that should not block shows as a failure instead of a hang.
#pragma once

#include <chrono>
#include <future>

#include "viewer/rvs/RVSReceiverEngine.h"

namespace rvstest {

// 1 or -1 as readPacket gives; -2 when nothing came within `limit` (the engine is then closed).
inline int readWithin(RVSReceiver::RVSReceiverEngine& engine, ServerCore::RVSPacket& packet,
                      std::chrono::seconds limit = std::chrono::seconds(20)) {
  auto result = std::async(std::launch::async, [&] { return engine.readPacket(packet); });
  if (result.wait_for(limit) != std::future_status::ready) {
    engine.close();  // unblocks the receive so the test can end
    result.wait();
    return -2;
  }
  return result.get();
}

}  // namespace rvstest
