// The video decoding stage: queue, decoder, picture ring.
#include "viewer/media/VideoDecodeStage.h"

#include <cstdint>

#include "viewer/media/StageTimes.h"

namespace VidarinCore {

// Holds references only, so the queue, ring, gauge, request, sink and counters must outlive the
// stage.
VideoDecodeStage::VideoDecodeStage(PacketQueue& queue, FrameRing& ring, BufferGauge& gauge,
                                   const PlaybackRequest& request, const VideoSink& video, PlaybackCounters& counters)
    : queue_(queue), ring_(ring), gauge_(gauge), request_(request), video_(video), counters_(counters) {}

// Gives 0 x 0 while the sink has no picture area; otherwise it letterboxes the picture's display
// size, worked out from its sample aspect, into that area.
Size VideoDecodeStage::fitFor(const PictureView& p) const {
  const Size area = video_.pictureArea();
  if (area.width <= 0 || area.height <= 0) return {};
  const Rect r = letterbox(area.width, area.height,
                           displaySize(p.width, p.height, displayAspect(p.width, p.height, p.sarNum, p.sarDen)));
  return {r.width(), r.height()};
}

bool VideoDecodeStage::open(const VideoStreamInfo& info) {
  timeBase_ = info.timeBase;
  return decoder_.open(info);
}

void VideoDecodeStage::run() {
  while (!stopping_) {
    // Waits for ring room and an open gauge before taking a unit, so a full ring leaves units
    // waiting in the queue.
    if (!ring_.waitForRoom() || !gauge_.waitUntilOpen()) return;
    MyPacket unit;
    if (queue_.get(unit) < 0 || unit.isEndMarker()) return;
    decode(unit);
  }
}

void VideoDecodeStage::decode(const MyPacket& unit) {
  if (unit.size >= AccessUnitJoiner::kMaxUnitBytes) return;
  std::lock_guard<std::mutex> g(lock_);
  // Checked under the lock, so a flush for a new request cannot land between this check and the
  // decode.
  if (unit.sequence != request_.sequence) return;
  const bool timed = StageTimes::enabled();
  const std::int64_t started = timed ? StageTimes::threadNanos() : 0;
  std::int64_t handedOn = 0;
  const int pictures = decoder_.decode(
      unit.data.data(), unit.size, unit.dts == kNoTime ? 0 : unit.dts,
      [&](const VideoDecoder::Picture& p) {
        counters_.width.store(p.view.width, std::memory_order_relaxed);
        counters_.height.store(p.view.height, std::memory_order_relaxed);
        // Everything up to and including the first intra picture is discarded.
        if (waitingIntra_) {
          if (p.intra) waitingIntra_ = false;
          return;
        }
        const std::int64_t pushed = timed ? StageTimes::threadNanos() : 0;
        if (!ring_.push(p.view, double(static_cast<std::uint64_t>(p.time)) * timeBase_, fitFor(p.view)))
          counters_.add(counters_.picturesDropped);
        // Time spent in the push, which scales into the ring, is booked as Scale and taken out of
        // Decode.
        if (timed) handedOn += StageTimes::threadNanos() - pushed;
      },
      request_.trickPlay);
  if (timed) {
    StageTimes::add(Stage::Scale, handedOn);
    StageTimes::add(Stage::Decode, StageTimes::threadNanos() - started - handedOn);
  }
  // A refused unit counts as one dropped picture.
  if (pictures < 0) counters_.add(counters_.picturesDropped);
}

}  // namespace VidarinCore
