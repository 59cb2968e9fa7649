// The media pipeline as its owner sees it: the two packet queues, the decoding stages with their
// threads, the picture ring, the prebuffer gate, the clocks and the display, wired together.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "viewer/media/AudioDecodeStage.h"
#include "viewer/media/BufferGauge.h"
#include "viewer/media/FrameRing.h"
#include "viewer/media/OnScreenOverlay.h"
#include "viewer/media/OsdTextSlot.h"
#include "viewer/media/PacketQueue.h"
#include "viewer/media/PlaybackClock.h"
#include "viewer/media/PlaybackCounters.h"
#include "viewer/media/PlaybackRequest.h"
#include "viewer/media/Presenter.h"
#include "viewer/media/SoundSink.h"
#include "viewer/media/StatisticsBlock.h"
#include "viewer/media/StreamInfo.h"
#include "viewer/media/VideoDecodeStage.h"
#include "viewer/media/VideoSink.h"

namespace VidarinCore {

enum class StreamState { Unannounced, Open, Failed };

class MediaPipeline {
 public:
  // Decoded pictures are staged for surfaces of this size, which a 1080p picture fits.
  static constexpr int kSurfaceWidth = 2000;
  static constexpr int kSurfaceHeight = 1100;

  MediaPipeline(VideoSink& video, SoundSink& sound, PipelineEvents& events);
  // Stops every thread (see `shutdown`).
  ~MediaPipeline();
  MediaPipeline(const MediaPipeline&) = delete;
  MediaPipeline& operator=(const MediaPipeline&) = delete;

  // Start of a run: clocks to 0, nothing finished.
  void reset();

  // First information block of each kind: opens the decoder and starts its thread. A decoder that
  // does not open leaves the stream Failed, and its units are dropped from then on.
  bool openVideo(const VideoStreamInfo& info);
  bool openAudio(const AudioStreamInfo& info);
  StreamState videoState() const { return videoState_; }
  StreamState audioState() const { return audioState_; }

  // Queues one unit under the request's sequence number; video units also feed the gate, whose
  // low-bandwidth notices go to the events.
  void putVideo(const UnitRecord& record, std::int32_t sequence);
  void putAudio(const UnitRecord& record, std::int32_t sequence);
  // End markers for every open stream.
  void queueEndMarkers(std::int32_t sequence);
  bool queuesOverLimit() const;
  // The reading thread's back-pressure: waits while a queue is over its limit, until the decoders
  // have taken enough or `nudge` is called.
  void waitWhileOverLimit();
  // Empties queues, decoders and ring after a change of request (seek, speed).
  void flushDecoding();
  // Every open stream has been decoded, shown and played to its end.
  bool playedOut() const;
  // Waits up to `limit` until played out; `nudge` cuts it short. True when played out.
  bool waitUntilPlayedOut(std::chrono::milliseconds limit);
  // Wakes the reading thread's waits: a command has come, or the owner is shutting down.
  void nudge();
  // Waits for the decoding threads (and through the video one, the display thread) to end.
  void joinDecoders();
  // Stops every thread and wakes every wait, for good; returns once they have all ended.
  void shutdown();

  // Holds picture and sound where they are (a paused live channel); decoding fills up and waits.
  // Carried out at once, on any thread.
  void setPaused(bool paused);
  bool paused() const { return request_.paused; }
  // Trick play from the timeshift store has no sound: the device holds while it runs.
  void holdSound(bool held);

  double currentClock() const { return clock_.current(); }
  void setOsdText(const std::string& text) { osd_.set(text); }
  // Volume, channel digits and statistics over the picture, from any thread.
  OnScreenOverlay& overlay() { return overlay_; }
  const PlaybackCounters& counters() const { return counters_; }
  // host:port of the stream address, for the statistics block.
  void setServer(const std::string& hostPort);
  StreamFacts facts() const;

  BufferGauge& gauge() { return gauge_; }
  const FrameRing& ring() const { return ring_; }
  PlaybackRequest& request() { return request_; }
  std::size_t videoQueued() const { return videoQueue_.count(); }
  std::size_t audioQueued() const { return audioQueue_.count(); }

 private:
  void videoThread();
  void audioThread();
  bool soundDrivesClock() const;
  void stageEnded();
  // Counts a unit on its way into a queue: its bytes, and its stream time for the seconds buffered.
  void counted(const UnitRecord& record, std::int64_t stamp, double timeBase);

  VideoSink& video_;
  SoundSink& sound_;
  PipelineEvents& events_;

  PlaybackRequest request_;
  PlaybackClock clock_;
  OsdTextSlot osd_;
  OnScreenOverlay overlay_;
  PlaybackCounters counters_;
  mutable std::mutex factsLock_;  // the reading thread writes the facts, the display thread reads them
  StreamFacts facts_;
  PacketQueue videoQueue_;
  PacketQueue audioQueue_;
  FrameRing ring_;
  BufferGauge gauge_;
  double videoTimeBase_ = 0.0;
  double audioTimeBase_ = 0.0;
  VideoDecodeStage videoStage_;
  AudioDecodeStage audioStage_;
  Presenter presenter_;
  std::atomic<StreamState> videoState_{StreamState::Unannounced};
  std::atomic<StreamState> audioState_{StreamState::Unannounced};

  std::atomic<bool> soundHeld_{false};
  std::atomic<bool> displayFinished_{false};
  std::mutex endLock_;
  std::condition_variable ended_;  // a stage ended, or a nudge
  std::uint64_t nudges_ = 0;
  std::mutex startLock_;  // no decoding thread starts once shutdown has begun
  std::mutex joinLock_;
  std::atomic<bool> stopping_{false};
  std::thread videoThread_;
  std::thread audioThread_;
};

}  // namespace VidarinCore
