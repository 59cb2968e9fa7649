// libFuzzer target: datagrams decoded as messages and handed to the viewer window's procedure.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "viewer/app/ViewerWindow.h"
#include "winmsg/Endpoint.h"
#include "winmsg/MessageLoop.h"

namespace {

// Stands for the viewer's controller and checks every value the procedure hands it.
struct CheckingController {
  void seekTo(int) {}
  void fastForward() {}
  void rewind() {}
  void resumeNormalSpeed() {}
  void setVolume(int level, bool, bool) {
    if (level < 0 || level > 100) __builtin_trap();
  }
  void showChannelDigits(std::int64_t, std::int64_t) {}
  void showStatistics(bool) {}
  void pauseLive() {}
  void stepTimeshift(int seconds) {
    if (seconds < -86400 || seconds > 86400) __builtin_trap();
  }
  void backToLive() {}
  void startRecording(std::int64_t) {}
  void stopRecording() {}
};

winmsg::Endpoint& endpoint() {
  static const std::unique_ptr<winmsg::Endpoint> e = winmsg::Endpoint::create();
  if (!e) __builtin_trap();
  return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckingController controller;
  winmsg::MessageLoop* self = nullptr;
  winmsg::MessageLoop loop(endpoint(), [&](const winmsg::Message& m) {
    return VidarinCore::viewerWindowProcedure(controller, *self, m);
  });
  self = &loop;
  for (std::size_t at = 0; at + winmsg::kWireSize <= size; at += winmsg::kWireSize) {
    const winmsg::Message m = winmsg::decode(data + at);
    unsigned char again[winmsg::kWireSize];
    winmsg::encode(m, again);
    if (std::memcmp(again, data + at, winmsg::kWireSize) != 0) __builtin_trap();  // the wire form is lossless
    loop.dispatch(m);
  }
  return 0;
}
