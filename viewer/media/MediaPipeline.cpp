// The decoding stage and its clock: queues, decoders, ring, gate and display pacing.
#include "viewer/media/MediaPipeline.h"

#include <chrono>

#include "viewer/media/AccessUnitJoiner.h"
#include "viewer/media/Letterbox.h"
#include "viewer/media/Pacing.h"
#include "viewer/media/TrickPlay.h"

namespace VidarinCore {

namespace {
constexpr auto kPoll = std::chrono::milliseconds(10);
// Video gets only wait briefly: the thread re-checks the ring and the gate in between.
constexpr auto kVideoGetWait = std::chrono::milliseconds(100);
// An audio get that comes back empty counts towards a rebuffer; a second is "no sound arriving".
constexpr auto kAudioGetWait = std::chrono::milliseconds(1000);
constexpr int kAudioFailuresBeforeRebuffer = 2;
// Empty polls of the ring (10 ms each) before the display calls for a rebuffer.
constexpr int kEmptyPollsBeforeRebuffer = 20;

void pause() { std::this_thread::sleep_for(kPoll); }
}  // namespace

MediaPipeline::MediaPipeline(VideoSink& video, SoundSink& sound, PipelineEvents& events)
    : video_(video), sound_(sound), events_(events) {
  sound_.setClock(&audioClock_);
}

MediaPipeline::~MediaPipeline() {
  stopping_ = true;
  sound_.abort();
  if (videoThread_.joinable()) videoThread_.join();
  if (audioThread_.joinable()) audioThread_.join();
  if (displayThread_.joinable()) displayThread_.join();
}

void MediaPipeline::reset() {
  aspect_ = 0.0f;
  displayFinished_ = videoDecodeFinished_ = audioFinished_ = false;
  audioClock_ = 0.0;
  videoClock_ = 0.0;
  freeAnchored_ = false;
}

bool MediaPipeline::openVideo(const VideoStreamInfo& info) {
  videoTimeBase_ = info.timeBase;
  if (!videoDecoder_.open(info)) {
    videoState_ = StreamState::Failed;
    videoQueue_.flush();
    return false;
  }
  videoState_ = StreamState::Open;
  videoThread_ = std::thread(&MediaPipeline::videoLoop, this);
  return true;
}

bool MediaPipeline::openAudio(const AudioStreamInfo& info) {
  audioTimeBase_ = info.timeBase;
  if (!audioDecoder_.open(info)) {
    audioState_ = StreamState::Failed;
    audioQueue_.flush();
    return false;
  }
  // The device opens at the rate the decoder really delivers, known with the first decoded frame.
  audioDecoder_.setRateChooser([this](int rate) {
    if (!sound_.open(rate)) soundFailed_ = true;
    return rate;
  });
  audioState_ = StreamState::Open;
  audioThread_ = std::thread(&MediaPipeline::audioLoop, this);
  return true;
}

void MediaPipeline::putVideo(const UnitRecord& record, std::int32_t seq) {
  if (videoState_ == StreamState::Failed) return;
  if (gauge_.isBuffering() && record.dts != kNoTime) {
    gauge_.consume(videoTimeBase_ * 1000.0 * double(record.dts));
    if (auto notice = bandwidth_.check(gauge_)) events_.bandwidthChanged(*notice);
  }
  videoQueue_.put(record, seq);
}

void MediaPipeline::putAudio(const UnitRecord& record, std::int32_t seq) {
  if (audioState_ == StreamState::Failed) return;
  audioQueue_.put(record, seq);
}

void MediaPipeline::queueEndMarkers(std::int32_t seq) {
  UnitRecord end;
  end.size = -1;
  if (audioState_ == StreamState::Open) audioQueue_.put(end, seq);
  if (videoState_ == StreamState::Open) videoQueue_.put(end, seq);
}

bool MediaPipeline::queuesOverLimit() const {
  return videoQueue_.bytes() > PacketQueue::kBackPressureBytes || audioQueue_.bytes() > PacketQueue::kBackPressureBytes;
}

void MediaPipeline::flushDecoding() {
  std::lock_guard<std::mutex> a(audioDecodeLock_);
  std::lock_guard<std::mutex> v(videoDecodeLock_);
  if (audioState_ != StreamState::Unannounced) {
    audioQueue_.flush();
    audioDecoder_.flush();
  }
  if (videoState_ != StreamState::Unannounced) {
    videoQueue_.flush();
    pictureShown_ = false;
    videoDecoder_.flush();
    ring_.reset();
  }
  if (!soundDrivesClock()) {
    // Nothing else would ever move a clock left behind by trick play.
    audioClock_ = 0.0;
    freeAnchored_ = false;
  }
}

bool MediaPipeline::playedOut() const {
  const bool videoDone = videoState_ != StreamState::Open || displayFinished_;
  const bool audioDone = audioState_ != StreamState::Open || audioFinished_;
  return videoDone && audioDone;
}

void MediaPipeline::joinDecoders() {
  if (videoThread_.joinable()) videoThread_.join();
  if (audioThread_.joinable()) audioThread_.join();
}

double MediaPipeline::wallSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool MediaPipeline::soundDrivesClock() const {
  return audioState_ == StreamState::Open && !soundFailed_ && !audioFinished_;
}

void MediaPipeline::anchorFreeClock(double pictureTime) {
  freeBase_ = pictureTime;
  freeWall_ = wallSeconds();
  freeAnchored_ = true;
}

double MediaPipeline::currentClock() const {
  const double a = audioClock_;
  if (a != 0) return a;
  if (freeAnchored_) return freeBase_ + (wallSeconds() - freeWall_);
  return videoClock_;
}

void MediaPipeline::setOsdText(const std::string& text) {
  std::lock_guard<std::mutex> g(textLock_);
  osdText_ = text;
  osdPending_ = true;
}

void MediaPipeline::setTrickText() { setOsdText(trickText(speedStep)); }

void MediaPipeline::videoLoop() {
  video_.createFrameSurface(kSurfaceWidth, kSurfaceHeight);
  displayThread_ = std::thread(&MediaPipeline::displayLoop, this);
  bool waitingIntra = true;
  AccessUnitJoiner joiner;
  while (!stopping_) {
    if (ring_.isFull() || gauge_.isBuffering()) {
      pause();
      continue;
    }
    MyPacket unit;
    if (videoQueue_.get(unit, kVideoGetWait) < 0) continue;
    std::optional<MyPacket> done = joiner.push(std::move(unit));
    if (done) {
      if (done->isEndMarker()) break;
      decodeVideoUnit(*done, waitingIntra);
    }
    if (joiner.endPending()) break;
  }
  videoDecodeFinished_ = true;
  if (displayThread_.joinable()) displayThread_.join();
  displayFinished_ = true;
}

void MediaPipeline::decodeVideoUnit(const MyPacket& unit, bool& waitingIntra) {
  if (unit.size >= AccessUnitJoiner::kMaxUnitBytes) return;
  std::lock_guard<std::mutex> g(videoDecodeLock_);
  if (unit.sequence != sequence) return;
  const bool alone = trickPlay;
  videoDecoder_.decode(
      unit.data.data(), unit.size, unit.dts == kNoTime ? 0 : unit.dts,
      [&](const VideoDecoder::Picture& p) {
        if (waitingIntra) {
          // Pictures before the first intra picture are incomplete; the intra picture itself
          // only primes the decoder.
          if (p.intra) waitingIntra = false;
          return;
        }
        const double t = double(static_cast<std::uint64_t>(p.time)) * videoTimeBase_;
        ring_.push(p.view, t);
      },
      alone);
}

void MediaPipeline::audioLoop() {
  int failures = 0;
  while (!stopping_) {
    if (gauge_.isBuffering()) {
      pause();
      continue;
    }
    MyPacket unit;
    if (audioQueue_.get(unit, kAudioGetWait) < 0) {
      if (speedStep == 0 && ++failures > kAudioFailuresBeforeRebuffer && !sound_.hasEnoughQueued()) {
        gauge_.rebuffer(currentClock());
        failures = 0;
      }
      pause();
      continue;
    }
    if (unit.isEndMarker()) break;
    failures = 0;
    if (unit.sequence != sequence || soundFailed_) continue;
    const double t = double(static_cast<std::uint64_t>(unit.pts == kNoTime ? 0 : unit.pts)) * audioTimeBase_;
    std::lock_guard<std::mutex> g(audioDecodeLock_);
    audioDecoder_.decode(unit.data.data(), unit.size, [&](const std::uint8_t* pcm, int bytes) {
      if (!soundFailed_) sound_.write(pcm, bytes, t);
    });
  }
  if (!soundFailed_) sound_.drain();
  audioFinished_ = true;
}

void MediaPipeline::waitStep() {
  if (osdPending_ && pictureShown_) {
    std::string text;
    {
      std::lock_guard<std::mutex> g(textLock_);
      text = osdText_;
    }
    osdPending_ = false;
    video_.present(lastWidth_, lastHeight_, aspect_, true, &text);
    return;
  }
  pause();
}

void MediaPipeline::displayLoop() {
  PictureInterval interval;
  double lastWall = 0.0;
  int lastPosted = 0;
  int emptyPolls = 0;
  pictureShown_ = false;
  while (!stopping_ && !videoDecodeFinished_) {
    if (gauge_.isBuffering()) {
      freeAnchored_ = false;
      waitStep();
      continue;
    }
    const MyFrame* frame = ring_.peek();
    if (!frame) {
      if (speedStep == 0 && pictureShown_ && ++emptyPolls > kEmptyPollsBeforeRebuffer) {
        gauge_.rebuffer(currentClock());
        // Counting starts over, so the next rebuffer needs another run of empty polls.
        emptyPolls = 0;
      }
      freeAnchored_ = false;
      pause();
      continue;
    }
    if (!soundDrivesClock() && !trickPlay && !freeAnchored_) anchorFreeClock(frame->time);
    if (currentClock() == 0 && !freeAnchored_) {
      waitStep();
      continue;
    }
    pictureShown_ = true;
    emptyPolls = 0;
    if (speedStep != 0) setTrickText();
    const double t = frame->time;
    if (video_.upload(*frame) == 0) {
      if (aspect_ <= 0.0f) aspect_ = displayAspect(frame->width, frame->height, frame->sarNum, frame->sarDen);
      lastWidth_ = frame->width;
      lastHeight_ = frame->height;
      std::string text;
      const bool withText = osdPending_.exchange(false);
      if (withText) {
        std::lock_guard<std::mutex> g(textLock_);
        text = osdText_;
      }
      video_.present(frame->width, frame->height, aspect_, true, withText ? &text : nullptr);
      videoClock_ = t;
      if (duration > 0) {
        const int s = static_cast<int>(t);
        if (s != lastPosted) {
          events_.positionChanged(s);
          lastPosted = s;
        }
      }
      PaceDecision pace{true, 0.0};
      if (trickPlay) {
        audioClock_ = t;
        const double now = wallSeconds();
        pace.delay = trickPlayDelay(now, lastWall);
        lastWall = now;
      } else {
        lastWall = 0.0;
        pace = adjustDelay(interval.next(t), t, currentClock());
      }
      if (pace.wait) {
        const int ms = sleepMillis(pace.delay);
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      }
    }
    ring_.advance();
  }
}

}  // namespace VidarinCore
