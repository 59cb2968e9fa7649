// The video decoding stage: takes whole access units from the video queue, decodes them and
// pushes the pictures into the ring for the display.
#pragma once

#include <atomic>
#include <mutex>

#include "viewer/media/BufferGauge.h"
#include "viewer/media/FrameRing.h"
#include "viewer/media/H264Units.h"
#include "viewer/media/PacketQueue.h"
#include "viewer/media/PlaybackCounters.h"
#include "viewer/media/PlaybackRequest.h"
#include "viewer/media/StreamInfo.h"
#include "viewer/media/VideoDecoder.h"
#include "viewer/media/VideoSink.h"

namespace VidarinCore {

class VideoDecodeStage {
 public:
  VideoDecodeStage(PacketQueue& queue, FrameRing& ring, BufferGauge& gauge, const PlaybackRequest& request,
                   const VideoSink& video, PlaybackCounters& counters);

  bool open(const VideoStreamInfo& info);
  // The decoding loop, on the video thread: returns at the end marker or once `stop` is called.
  // Waits (on the ring, the gate and the queue) rather than polling.
  void run();
  void stop() { stopping_ = true; }
  // After a change of request, under the lock the caller holds (see `lock`): the decoder forgets
  // what it holds. Units of the old request still on their way are dropped by their number.
  void flushDecoder() { decoder_.flush(); }
  // Held around every decoder call; a flush takes it so that it never lands inside one.
  std::mutex& lock() { return lock_; }

 private:
  void decode(const MyPacket& unit);
  // The size a picture is shown at when the sink wants it scaled here; 0 x 0 otherwise.
  Size fitFor(const PictureView& picture) const;

  PacketQueue& queue_;
  FrameRing& ring_;
  BufferGauge& gauge_;
  const PlaybackRequest& request_;
  const VideoSink& video_;
  PlaybackCounters& counters_;
  VideoDecoder decoder_;
  double timeBase_ = 0.0;
  std::mutex lock_;
  // Pictures before the first intra picture of a run are incomplete; that intra picture itself
  // only primes the decoder.
  bool waitingIntra_ = true;
  std::atomic<bool> stopping_{false};
};

}  // namespace VidarinCore
