// Play behind live: pause, steps, trick play and the way back to live over the timeshift store.
#include "viewer/media/TimeshiftPlayback.h"

#include <algorithm>
#include <cmath>

#include "viewer/media/H264Units.h"
#include "viewer/media/PlaybackClock.h"
#include "viewer/media/TrickPlay.h"

namespace VidarinCore {

namespace {
// A step that would land this close to the live point (or beyond it) goes to the live point.
constexpr double kLiveMargin = 1.0;
// The picture is at a jump's place once the clock is this close to it (the jump lands on the key
// picture before the place asked for, and plays on from there).
constexpr double kReachedJump = 2.0;
// Seconds at the live point before its delay behind what arrived is taken as settled.
constexpr double kSettled = 2.0;
}  // namespace

TimeshiftPlayback::TimeshiftPlayback(MediaPipeline& pipeline, TimeshiftStore::Limits limits, std::string directory)
    : pipeline_(pipeline), limits_(limits), directory_(std::move(directory)) {}

void TimeshiftPlayback::begin(double videoTimeBase, double audioTimeBase) {
  if (store_) return;
  videoTimeBase_ = videoTimeBase;
  audioTimeBase_ = audioTimeBase;
  // The live picture trails what arrived by the prebuffer: the store keeps that much more, so the
  // length set is what can be wound back from the live picture.
  TimeshiftStore::Limits limits = limits_;
  limits.seconds += pipeline_.gauge().target() / 1000.0;
  auto store = std::make_unique<TimeshiftStore>(limits, directory_);
  {
    std::lock_guard<std::mutex> g(lock_);  // giveBackSpace may look for it from another thread
    store_ = std::move(store);
  }
  liveLatency_ = pipeline_.gauge().target() / 1000.0;
  setState(State::Live);
}

void TimeshiftPlayback::giveBackSpace() {
  std::lock_guard<std::mutex> g(lock_);
  if (store_) store_->giveBackSpace();
}

TimeshiftPlayback::State TimeshiftPlayback::state() const {
  std::lock_guard<std::mutex> g(lock_);
  return state_;
}

void TimeshiftPlayback::setState(State s) {
  std::lock_guard<std::mutex> g(lock_);
  state_ = s;
}

bool TimeshiftPlayback::command(Command c, int seconds) {
  std::lock_guard<std::mutex> g(lock_);
  switch (state_) {
    case State::Off:
      return false;
    default:
      break;
  }
  switch (c) {
    case Command::None:
      return false;
    case Command::Pause:
      if (state_ == State::Trick) {
        // Winding stops where it is, and the picture holds there.
        trickStep_ = 0;
        pending_ = Command::Pause;
        ++commands_;
        return true;
      }
      if (state_ != State::Live && state_ != State::Behind) return false;
      // The picture stops now; the reading thread keeps storing what comes.
      pipeline_.setPaused(true);
      state_ = State::Paused;
      pending_ = Command::None;
      ++commands_;
      return true;
    case Command::Resume:
      if (state_ == State::Paused) {
        pipeline_.setPaused(false);
        state_ = State::Behind;
        ++commands_;
        return true;
      }
      if (state_ != State::Trick) return false;
      break;
    case Command::Step:
      if (seconds == 0) return false;
      // Steps that come faster than the reading thread carries them out add up.
      pendingSeconds_ = (pending_ == Command::Step ? pendingSeconds_ : 0) + seconds;
      break;
    case Command::Live:
      if (state_ == State::Live) return false;
      break;
    case Command::Forward:
      // At the live point there is nothing ahead; against the current direction it does nothing.
      if (state_ == State::Live || trickStep_ < 0) return false;
      trickStep_ = nextTrickStep(trickStep_);
      break;
    case Command::Backward:
      if (trickStep_ > 0) return false;
      trickStep_ = -nextTrickStep(-trickStep_);
      break;
  }
  if (c == Command::Resume || c == Command::Step || c == Command::Live) trickStep_ = 0;
  pending_ = c;
  ++commands_;
  return true;
}

double TimeshiftPlayback::seconds(TimeshiftStore::Kind kind, std::int64_t stamp) const {
  return double(stamp) * (kind == TimeshiftStore::Kind::Video ? videoTimeBase_ : audioTimeBase_);
}

bool TimeshiftPlayback::received(TimeshiftStore::Kind kind, const UnitRecord& record) {
  if (!store_) return true;
  const bool video = kind == TimeshiftStore::Kind::Video;
  const std::int64_t stamp = video ? record.dts : record.pts;
  if (stamp == kNoTime || record.size < 0) return state() == State::Live;
  const bool key = video && isKeyPicture(record.data, std::size_t(record.size));
  store_->append(kind, key, stamp, seconds(kind, stamp), record.data, record.size);
  std::lock_guard<std::mutex> g(lock_);
  if (state_ != State::Live) return false;
  cursor_ = store_->end();
  return true;
}

std::int32_t TimeshiftPlayback::freshSequence() {
  const std::int32_t s = nextSequence_;
  nextSequence_ = nextSequence_ == INT32_MIN ? -2 : nextSequence_ - 1;
  return s;
}

void TimeshiftPlayback::pump() {
  if (!store_) return;
  Command c;
  int secs;
  int step;
  State st;
  {
    std::lock_guard<std::mutex> g(lock_);
    c = pending_;
    pending_ = Command::None;
    taken_ = commands_;
    secs = pendingSeconds_;
    step = trickStep_;
    st = state_;
  }
  switch (c) {
    case Command::Step: {
      // Until the picture has reached the last jump's place, a further step counts from that place.
      const double from = st == State::Trick ? trickAt_ : jumpTarget_ ? *jumpTarget_ : pipeline_.currentClock();
      jumpTo(from + secs);
      break;
    }
    case Command::Live:
      goLive();
      break;
    case Command::Resume:
      jumpTo(trickAt_);
      break;
    case Command::Pause:
      jumpTo(trickAt_);
      {
        std::lock_guard<std::mutex> g(lock_);
        pipeline_.setPaused(true);
        state_ = State::Paused;
      }
      break;
    case Command::Forward:
    case Command::Backward:
      startTrick(step);
      break;
    default:
      break;
  }
  if (jumpTarget_ && std::abs(pipeline_.currentClock() - *jumpTarget_) < kReachedJump) jumpTarget_.reset();
  switch (state()) {
    case State::Behind:
      feed();
      break;
    case State::Trick:
      feedTrick();
      break;
    default:
      break;
  }
}

void TimeshiftPlayback::jumpTo(double at) {
  if (store_->empty()) return;
  if (at >= store_->newestSeconds() - liveLatency_ - kLiveMargin) {
    goLive();
    return;
  }
  const std::optional<std::uint64_t> key = store_->keyAtOrBefore(std::max(at, store_->oldestSeconds()));
  if (!key) return;
  restartPipeline();
  if (midJump_) midJump_();
  cursor_ = *key;
  if (const auto unit = store_->peek(*key)) jumpTarget_ = unit->seconds;
  videoNeedsKey_ = false;
  landJump();
  feed();
}

void TimeshiftPlayback::landJump() {
  std::lock_guard<std::mutex> g(lock_);
  if (commands_ == taken_) {
    trickStep_ = 0;
    state_ = State::Behind;
    return;
  }
  if (state_ == State::Paused) {
    // Paused after the jump began: the restart let the picture go; it holds again, at the new place.
    pipeline_.setPaused(true);
    return;
  }
  // Any other command is pending and the next pump carries it out with the step it left.
  state_ = State::Behind;
}

void TimeshiftPlayback::restartPipeline() {
  PlaybackRequest& r = pipeline_.request();
  // Sound and picture run again before the flush: a sound writer held by the pause lets go.
  pipeline_.holdSound(false);
  pipeline_.setPaused(false);
  r.speedStep = 0;
  r.trickPlay = false;
  r.sequence = freshSequence();
  pipeline_.flushDecoding();
  pipeline_.gauge().stop();
}

void TimeshiftPlayback::goLive() {
  jumpTarget_.reset();
  // From the last key picture stored: the live point's picture comes without waiting for the next.
  const std::optional<std::uint64_t> key = store_->keyAtOrBefore(store_->newestSeconds());
  restartPipeline();
  if (midJump_) midJump_();
  cursor_ = key ? *key : store_->end();
  videoNeedsKey_ = false;
  landJump();
  feed();
}

void TimeshiftPlayback::startTrick(int step) {
  if (store_->empty() || step == 0) return;
  const double from = state() == State::Trick ? trickAt_ : jumpTarget_ ? *jumpTarget_ : pipeline_.currentClock();
  jumpTarget_.reset();
  PlaybackRequest& r = pipeline_.request();
  pipeline_.setPaused(false);
  r.speedStep = step;
  r.trickPlay = true;
  r.sequence = freshSequence();
  pipeline_.flushDecoding();
  pipeline_.gauge().stop();
  pipeline_.holdSound(true);
  pipeline_.setOsdText(trickText(step));
  trickAt_ = std::clamp(from, store_->oldestSeconds(), store_->newestSeconds());
  trickWall_ = PlaybackClock::wallSeconds();
  trickKey_ = UINT64_MAX;
  setState(State::Trick);
}

bool TimeshiftPlayback::feedUnit(std::uint64_t serial, bool trickKeyOnly) {
  if (!store_->read(serial, scratch_)) {
    // A damaged picture would spoil every one that refers to it: on from the next key picture.
    if (scratch_.kind == TimeshiftStore::Kind::Video) videoNeedsKey_ = true;
    return false;
  }
  const std::int32_t sequence = pipeline_.request().sequence;
  UnitRecord record;
  record.data = scratch_.data.empty() ? nullptr : scratch_.data.data();
  record.size = static_cast<std::int32_t>(scratch_.data.size());
  if (scratch_.kind == TimeshiftStore::Kind::Video) {
    if (videoNeedsKey_ && !scratch_.key) return false;
    videoNeedsKey_ = false;
    record.dts = scratch_.stamp;
    pipeline_.putVideo(record, sequence);
  } else {
    if (trickKeyOnly) return false;
    record.pts = scratch_.stamp;
    pipeline_.putAudio(record, sequence);
  }
  return true;
}

void TimeshiftPlayback::feed() {
  if (cursor_ < store_->first()) {
    // What the pipeline was to play next went while paused: on from the oldest key picture.
    const std::optional<std::uint64_t> key = store_->keyAtOrBefore(store_->oldestSeconds());
    cursor_ = key ? *key : store_->first();
    videoNeedsKey_ = true;
  }
  while (cursor_ < store_->end()) {
    if (pipeline_.videoQueued() >= kFeedVideoUnits || pipeline_.audioQueued() >= kFeedAudioUnits) return;
    feedUnit(cursor_++, false);
  }
  std::lock_guard<std::mutex> g(lock_);
  if (state_ == State::Behind) state_ = State::Live;
}

void TimeshiftPlayback::feedTrick() {
  const double now = PlaybackClock::wallSeconds();
  const int step = pipeline_.request().speedStep;
  const double speed = double(trickSpeed(step < 0 ? -step : step));
  trickAt_ += (step < 0 ? -speed : speed) * (now - trickWall_);
  trickWall_ = now;
  if (step > 0 && trickAt_ >= store_->newestSeconds() - liveLatency_) {
    goLive();
    return;
  }
  if (step < 0 && trickAt_ <= store_->oldestSeconds()) {
    // Wound back to the oldest stored picture: it plays on from there.
    jumpTo(store_->oldestSeconds());
    return;
  }
  if (pipeline_.videoQueued() > 0) return;
  const std::optional<std::uint64_t> key = store_->keyAtOrBefore(trickAt_);
  if (!key || *key == trickKey_) return;
  trickKey_ = *key;
  videoNeedsKey_ = false;
  feedUnit(*key, true);
}

TimeshiftPlayback::Status TimeshiftPlayback::status() {
  Status s;
  s.state = state();
  if (!store_ || s.state == State::Off) return s;
  const double clock = pipeline_.currentClock();
  const double newest = store_->newestSeconds();
  const double oldest = store_->oldestSeconds();
  double behind = 0.0;
  const double now = PlaybackClock::wallSeconds();
  if (s.state == State::Live) {
    // At the live point the picture trails what arrived by about the prebuffer: that is "live".
    // Measured once playback at the live point has settled; the prebuffer's length until then.
    if (liveSince_ == 0.0) liveSince_ = now;
    if (clock > 0 && now - liveSince_ >= kSettled) liveLatency_ = std::max(0.0, newest - clock);
  } else {
    liveSince_ = 0.0;
    behind = std::max(0.0, newest - clock - liveLatency_);
  }
  const double span = std::max(0.0, newest - liveLatency_ - oldest);
  s.behindMs = std::int64_t(behind * 1000.0);
  s.spanMs = std::int64_t(span * 1000.0);
  s.clockMs = std::int64_t(clock * 1000.0);
  s.positionMs = std::int64_t(std::clamp(clock - oldest, 0.0, span) * 1000.0);
  return s;
}

}  // namespace VidarinCore
