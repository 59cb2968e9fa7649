// The viewer's playback controller: owns the receiver, the decoding stage, the renderer and the
// sound output, runs the reading thread and serves the shell's commands.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "viewer/media/MediaPipeline.h"
#include "viewer/media/SdlAudioOutput.h"
#include "viewer/media/SdlVideoRenderer.h"
#include "viewer/app/StreamReceiver.h"
#include "winmsg/Endpoint.h"

namespace ServerCore {
class RVSPacketO;
}

namespace VidarinCore {

class Vidarin : private PipelineEvents {
 public:
  // Queues above this (20 MiB) stop the reading thread until the decoders catch up.
  static constexpr std::int64_t kQueueLimitBytes = PacketQueue::kBackPressureBytes;

  Vidarin(winmsg::Handle drawingWindow, winmsg::Handle notifyWindow, winmsg::Handle viewerWindow);
  virtual ~Vidarin();
  Vidarin(const Vidarin&) = delete;
  Vidarin& operator=(const Vidarin&) = delete;

  // Records the request and starts the reading thread; returns at once. A missing (null) URL does
  // nothing. prebufferSeconds 0 or negative means the default 5 s.
  void openStream(const char* url, int startSeconds, int prebufferSeconds);
  // The shell's commands, on the main thread. Each only changes the request; the reading thread
  // carries out the restart that follows.
  void seekTo(int seconds);
  void fastForward();
  void rewind();
  void resumeNormalSpeed();

  double currentClock() const { return pipeline_.currentClock(); }

 private:
  void readLoop();
  // Returns true when the block marks the end of the stream.
  bool handleInfo(const ServerCore::RVSPacketO& info, UnitRecord& record);
  void restart();
  void post(winmsg::MessageId message, std::int64_t wParam);
  void positionChanged(int seconds) override;
  void bandwidthChanged(int low) override;

  winmsg::Handle drawingWindow_;
  winmsg::Handle notifyWindow_;
  winmsg::Handle viewerWindow_;
  SdlVideoRenderer renderer_;
  SdlAudioOutput audioOutput_;
  MediaPipeline pipeline_;
  StreamReceiver receiver_;
  std::string url_;
  std::int64_t startSeconds_ = 0;
  std::atomic<bool> restartRequested_{false};
  std::atomic<bool> stopping_{false};
  std::thread readThread_;
};

}  // namespace VidarinCore
