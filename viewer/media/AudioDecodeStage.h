// The audio decoding stage: takes units from the audio queue, decodes them and writes the sound to
// the output, whose finished buffers move the master clock.
#pragma once

#include <atomic>
#include <mutex>

#include "viewer/media/AudioDecoder.h"
#include "viewer/media/BufferGauge.h"
#include "viewer/media/PacketQueue.h"
#include "viewer/media/PlaybackClock.h"
#include "viewer/media/PlaybackRequest.h"
#include "viewer/media/SoundSink.h"
#include "viewer/media/StreamInfo.h"

namespace VidarinCore {

class AudioDecodeStage {
 public:
  // An empty get waits this long; more than two in a row while little sound is queued is "no sound
  // arriving" and starts a rebuffer.
  static constexpr auto kGetWait = std::chrono::milliseconds(1000);
  // How often a paused stage looks whether play goes on.
  static constexpr auto kPausedStep = std::chrono::milliseconds(10);
  static constexpr int kFailuresBeforeRebuffer = 2;

  AudioDecodeStage(PacketQueue& queue, BufferGauge& gauge, const PlaybackRequest& request, PlaybackClock& clock,
                   SoundSink& sound);

  bool open(const AudioStreamInfo& info);
  // The decoding loop, on the audio thread: returns once everything up to the end marker has been
  // played, or once `stop` is called.
  void run();
  void stop() { stopping_ = true; }
  void flushDecoder() { decoder_.flush(); }
  std::mutex& lock() { return lock_; }
  // The device could not be opened: the stream's sound is dropped and pictures keep their own time.
  bool soundFailed() const { return soundFailed_; }
  bool finished() const { return finished_; }

 private:
  PacketQueue& queue_;
  BufferGauge& gauge_;
  const PlaybackRequest& request_;
  PlaybackClock& clock_;
  SoundSink& sound_;
  AudioDecoder decoder_;
  double timeBase_ = 0.0;
  std::mutex lock_;
  std::atomic<bool> soundFailed_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> stopping_{false};
};

}  // namespace VidarinCore
