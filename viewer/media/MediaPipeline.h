// The decoding stage and its clock: the two packet queues, the decoders with their threads, the
// picture ring, the prebuffer gate and the display thread that paces pictures to the sound.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "viewer/media/AudioDecoder.h"
#include "viewer/media/BandwidthMonitor.h"
#include "viewer/media/BufferGauge.h"
#include "viewer/media/FrameRing.h"
#include "viewer/media/PacketQueue.h"
#include "viewer/media/SoundSink.h"
#include "viewer/media/StreamInfo.h"
#include "viewer/media/VideoDecoder.h"
#include "viewer/media/VideoSink.h"

namespace VidarinCore {

// Notices the pipeline gives the shell through its owner.
class PipelineEvents {
 public:
  virtual ~PipelineEvents() = default;
  virtual void positionChanged(int seconds) = 0;
  virtual void bandwidthChanged(int low) = 0;
};

enum class StreamState { Unannounced, Open, Failed };

class MediaPipeline {
 public:
  // Decoded pictures are staged for surfaces of this size, which a 1080p picture fits.
  static constexpr int kSurfaceWidth = 2000;
  static constexpr int kSurfaceHeight = 1100;

  MediaPipeline(VideoSink& video, SoundSink& sound, PipelineEvents& events);
  ~MediaPipeline();
  MediaPipeline(const MediaPipeline&) = delete;
  MediaPipeline& operator=(const MediaPipeline&) = delete;

  // Start of a run: clocks to 0, nothing finished, aspect not yet known.
  void reset();

  // First information block of each kind: opens the decoder and starts its thread. A decoder that
  // does not open leaves the stream Failed, and its units are dropped from then on.
  bool openVideo(const VideoStreamInfo& info);
  bool openAudio(const AudioStreamInfo& info);
  StreamState videoState() const { return videoState_; }
  StreamState audioState() const { return audioState_; }

  // Queues one unit under the request's sequence number; video units also feed the gate.
  void putVideo(const UnitRecord& record, std::int32_t sequence);
  void putAudio(const UnitRecord& record, std::int32_t sequence);
  // End markers for every announced stream.
  void queueEndMarkers(std::int32_t sequence);
  bool queuesOverLimit() const;
  // Empties queues, decoders and ring after a change of request (seek, speed).
  void flushDecoding();
  // Every announced stream has been decoded, shown and played to its end.
  bool playedOut() const;
  // Waits for the decoding threads (and through them the display thread) to end.
  void joinDecoders();

  // Master clock: the sound's, else a clock that runs from the pictures when there is no sound,
  // else the time of the last picture shown.
  double currentClock() const;

  void setOsdText(const std::string& text);
  void setTrickText();

  BufferGauge& gauge() { return gauge_; }
  const FrameRing& ring() const { return ring_; }
  std::size_t videoQueued() const { return videoQueue_.count(); }
  std::size_t audioQueued() const { return audioQueue_.count(); }

  // Request state: written by the shell's commands, read by the worker threads.
  std::atomic<std::int32_t> sequence{0};
  std::atomic<int> speedStep{0};
  std::atomic<bool> trickPlay{false};
  std::atomic<double> duration{-1.0};

 private:
  void videoLoop();
  void audioLoop();
  void displayLoop();
  void decodeVideoUnit(const MyPacket& unit, bool& waitingIntra);
  void waitStep();
  bool soundDrivesClock() const;
  void anchorFreeClock(double pictureTime);
  double wallSeconds() const;

  VideoSink& video_;
  SoundSink& sound_;
  PipelineEvents& events_;

  PacketQueue videoQueue_;
  PacketQueue audioQueue_;
  FrameRing ring_;
  BufferGauge gauge_;
  BandwidthMonitor bandwidth_;
  VideoDecoder videoDecoder_;
  AudioDecoder audioDecoder_;
  std::mutex videoDecodeLock_;
  std::mutex audioDecodeLock_;
  double videoTimeBase_ = 0.0;
  double audioTimeBase_ = 0.0;
  std::atomic<StreamState> videoState_{StreamState::Unannounced};
  std::atomic<StreamState> audioState_{StreamState::Unannounced};
  std::atomic<bool> soundFailed_{false};

  std::atomic<double> audioClock_{0.0};
  std::atomic<double> videoClock_{0.0};
  // Clock of a run without sound: picture time `freeBase_` was due at wall time `freeWall_`.
  std::atomic<bool> freeAnchored_{false};
  std::atomic<double> freeBase_{0.0};
  std::atomic<double> freeWall_{0.0};

  std::atomic<bool> pictureShown_{false};
  float aspect_ = 0.0f;
  int lastWidth_ = 0;
  int lastHeight_ = 0;
  std::mutex textLock_;
  std::string osdText_;
  std::atomic<bool> osdPending_{false};

  std::atomic<bool> videoDecodeFinished_{false};
  std::atomic<bool> displayFinished_{false};
  std::atomic<bool> audioFinished_{false};
  std::atomic<bool> stopping_{false};
  std::thread videoThread_;
  std::thread audioThread_;
  std::thread displayThread_;
};

}  // namespace VidarinCore
