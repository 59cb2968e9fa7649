// The media pipeline: queues, stages, ring, gate, clocks and display wired together.
#include "viewer/media/MediaPipeline.h"

namespace VidarinCore {

// Each stage gets references to the pipeline's own queues, ring, gauge, request and clock. The
// presenter reads the pipeline through callbacks.
MediaPipeline::MediaPipeline(VideoSink& video, SoundSink& sound, PipelineEvents& events)
    : video_(video),
      sound_(sound),
      events_(events),
      videoStage_(videoQueue_, ring_, gauge_, request_, video, counters_),
      audioStage_(audioQueue_, gauge_, request_, clock_, sound),
      presenter_(ring_, gauge_, clock_, request_, osd_, video, events, [this] { return soundDrivesClock(); },
                 PresenterOverlay{counters_, overlay_, [this] { return facts(); }}) {
  // The sound sink gets the clock it is to move.
  sound_.setClock(&clock_);
}

MediaPipeline::~MediaPipeline() { shutdown(); }

void MediaPipeline::shutdown() {
  {
    // Once stopping_ is set under startLock_, openVideo and openAudio start no thread that the
    // joins below would miss.
    std::lock_guard<std::mutex> g(startLock_);
    stopping_ = true;
  }
  // Everything is stopped and each queue, ring and gauge is closed before the joins. Otherwise a
  // thread blocked in one of their waits would never return.
  videoStage_.stop();
  audioStage_.stop();
  presenter_.finish();
  sound_.abort();
  videoQueue_.close();
  audioQueue_.close();
  ring_.close();
  gauge_.close();
  nudge();
  joinDecoders();
  presenter_.join();
}

void MediaPipeline::reset() {
  // Only the finished flag and the clock are cleared; queues and decoders are untouched.
  displayFinished_ = false;
  clock_.reset();
}

void MediaPipeline::setServer(const std::string& hostPort) {
  std::lock_guard<std::mutex> g(factsLock_);
  facts_.server = hostPort;
}

StreamFacts MediaPipeline::facts() const {
  std::lock_guard<std::mutex> g(factsLock_);
  return facts_;
}

bool MediaPipeline::openVideo(const VideoStreamInfo& info) {
  videoTimeBase_ = info.timeBase;
  {
    std::lock_guard<std::mutex> g(factsLock_);
    facts_.videoCodec = "H.264";
  }
  // On failure the stream is marked Failed so putVideo drops its later units, and whatever was
  // queued is discarded.
  if (!videoStage_.open(info)) {
    videoState_ = StreamState::Failed;
    videoQueue_.flush();
    return false;
  }
  std::lock_guard<std::mutex> g(startLock_);
  if (stopping_) return false;
  videoState_ = StreamState::Open;
  videoThread_ = std::thread(&MediaPipeline::videoThread, this);
  return true;
}

bool MediaPipeline::openAudio(const AudioStreamInfo& info) {
  audioTimeBase_ = info.timeBase;
  {
    std::lock_guard<std::mutex> g(factsLock_);
    // Any codec other than MP3 or AC-3 is named AAC.
    facts_.audioCodec = info.codec == AudioCodec::Mp3 ? "MP3" : info.codec == AudioCodec::Ac3 ? "AC-3" : "AAC";
    facts_.audioRate = info.sampleRate;
  }
  if (!audioStage_.open(info)) {
    audioState_ = StreamState::Failed;
    audioQueue_.flush();
    return false;
  }
  std::lock_guard<std::mutex> g(startLock_);
  if (stopping_) return false;
  audioState_ = StreamState::Open;
  audioThread_ = std::thread(&MediaPipeline::audioThread, this);
  return true;
}

void MediaPipeline::videoThread() {
  // The presenter runs only while the stage runs. After the stage ends, the ring is closed so the
  // presenter's waits return, the presenter is joined, and only then is the display marked
  // finished.
  video_.createFrameSurface(kSurfaceWidth, kSurfaceHeight);
  presenter_.start();
  videoStage_.run();
  presenter_.finish();
  ring_.close();  // no picture comes any more: the display stops waiting for one
  presenter_.join();
  displayFinished_ = true;
  stageEnded();
}

void MediaPipeline::audioThread() {
  audioStage_.run();
  stageEnded();
}

void MediaPipeline::stageEnded() {
  { std::lock_guard<std::mutex> g(endLock_); }
  ended_.notify_all();
}

void MediaPipeline::putVideo(const UnitRecord& record, std::int32_t seq) {
  if (videoState_ == StreamState::Failed) return;
  // The gauge counts only stamped video while buffering, in milliseconds. With a time base of
  // 1/90000, dts 90000 gives 1000 ms.
  if (record.dts != kNoTime && gauge_.isBuffering()) {
    if (auto notice = gauge_.account(videoTimeBase_ * 1000.0 * double(record.dts))) events_.bandwidthChanged(*notice);
  }
  counted(record, record.dts, videoTimeBase_);
  videoQueue_.put(record, seq);
}

void MediaPipeline::putAudio(const UnitRecord& record, std::int32_t seq) {
  if (audioState_ == StreamState::Failed) return;
  counted(record, record.pts, audioTimeBase_);
  audioQueue_.put(record, seq);
}

void MediaPipeline::counted(const UnitRecord& record, std::int64_t stamp, double timeBase) {
  // End markers and empty units add no bytes.
  if (record.size > 0) counters_.add(counters_.bytesReceived, std::uint64_t(record.size));
  // Units queued before their stream's information block have no time base yet.
  if (stamp != kNoTime && timeBase > 0) counters_.queued(timeBase * double(stamp));
}

void MediaPipeline::queueEndMarkers(std::int32_t seq) {
  UnitRecord end;
  // A size of -1 marks the end. It is queued only to streams that are open, since no thread reads
  // the others.
  end.size = -1;
  if (audioState_ == StreamState::Open) audioQueue_.put(end, seq);
  if (videoState_ == StreamState::Open) videoQueue_.put(end, seq);
}

bool MediaPipeline::queuesOverLimit() const {
  return videoQueue_.bytes() > PacketQueue::kBackPressureBytes || audioQueue_.bytes() > PacketQueue::kBackPressureBytes;
}

void MediaPipeline::waitWhileOverLimit() {
  // Only one queue is waited on per call, video first; the caller checks again afterwards.
  if (videoQueue_.bytes() > PacketQueue::kBackPressureBytes) {
    videoQueue_.waitWhileAbove(PacketQueue::kBackPressureBytes);
  } else if (audioQueue_.bytes() > PacketQueue::kBackPressureBytes) {
    audioQueue_.waitWhileAbove(PacketQueue::kBackPressureBytes);
  }
}

void MediaPipeline::nudge() {
  videoQueue_.nudge();
  audioQueue_.nudge();
  {
    std::lock_guard<std::mutex> g(endLock_);
    // A changed nudge count ends waitUntilPlayedOut early.
    ++nudges_;
  }
  ended_.notify_all();
}

void MediaPipeline::flushDecoding() {
  // Both stage locks are held so that neither stage decodes while its queue and decoder are
  // flushed. Streams never announced are skipped.
  std::lock_guard<std::mutex> a(audioStage_.lock());
  std::lock_guard<std::mutex> v(videoStage_.lock());
  if (audioState_ != StreamState::Unannounced) {
    audioQueue_.flush();
    audioStage_.flushDecoder();
  }
  if (videoState_ != StreamState::Unannounced) {
    videoQueue_.flush();
    // The presenter forgets its picture before the ring is reset.
    presenter_.forgetPicture();
    videoStage_.flushDecoder();
    ring_.reset();
  }
  counters_.flushed();
  if (!soundDrivesClock()) {
    // Nothing else would ever move a clock left behind by trick play.
    clock_.setAudio(0.0);
    clock_.dropAnchor();
  }
}

void MediaPipeline::setPaused(bool paused) {
  request_.paused = paused;
  // Sound stays paused while either the request pauses it or it is held.
  sound_.setPaused(paused || soundHeld_);
}

void MediaPipeline::holdSound(bool held) {
  soundHeld_ = held;
  sound_.setPaused(held || request_.paused);
}

bool MediaPipeline::playedOut() const {
  // A stream that never opened, or failed, counts as played out.
  const bool videoDone = videoState_ != StreamState::Open || displayFinished_;
  const bool audioDone = audioState_ != StreamState::Open || audioStage_.finished();
  return videoDone && audioDone;
}

bool MediaPipeline::waitUntilPlayedOut(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> g(endLock_);
  const std::uint64_t at = nudges_;
  // This returns on played out, on a nudge or at the limit. The result says only whether playing
  // has finished.
  ended_.wait_for(g, limit, [&] { return playedOut() || nudges_ != at; });
  return playedOut();
}

void MediaPipeline::joinDecoders() {
  // The reading thread at the end of the stream and the owner at shutdown may both get here.
  std::lock_guard<std::mutex> g(joinLock_);
  if (videoThread_.joinable()) videoThread_.join();
  if (audioThread_.joinable()) audioThread_.join();
}

// The clock follows the sound only while audio is open, its output has not failed and it has not
// finished.
bool MediaPipeline::soundDrivesClock() const {
  return audioState_ == StreamState::Open && !audioStage_.soundFailed() && !audioStage_.finished();
}

}  // namespace VidarinCore
