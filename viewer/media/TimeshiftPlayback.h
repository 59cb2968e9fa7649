// Play behind live: keeps a live channel's units in the timeshift store and, once the subscriber
// paused, stepped or wound, feeds the pipeline from the store instead of from the stream. At the
// live point units go to the pipeline as they come, with one copy into the store beside.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "viewer/media/MediaPipeline.h"
#include "viewer/media/MyPacket.h"
#include "viewer/media/TimeshiftStore.h"

namespace VidarinCore {

class TimeshiftPlayback {
 public:
  enum class State { Off, Live, Paused, Behind, Trick };
  enum class Command { None, Pause, Resume, Step, Live, Forward, Backward };

  // What the shell hears: how far behind live the picture is, the stored span, the picture's
  // stream time and its place in the span (milliseconds).
  struct Status {
    State state = State::Off;
    std::int64_t behindMs = 0;
    std::int64_t spanMs = 0;
    std::int64_t clockMs = 0;
    std::int64_t positionMs = 0;
  };

  // Units the pipeline holds ahead of the picture while it is fed from the store (a few seconds).
  static constexpr std::size_t kFeedVideoUnits = 100;
  static constexpr std::size_t kFeedAudioUnits = 200;

  TimeshiftPlayback(MediaPipeline& pipeline, TimeshiftStore::Limits limits, std::string directory);

  // Reading thread: the stream turned out live, with these time bases: the store starts.
  void begin(double videoTimeBase, double audioTimeBase);
  bool active() const { return state() != State::Off; }
  State state() const;

  // Main thread: a key of the subscriber. Pause and resume take effect on the picture at once; the
  // rest is carried out by the reading thread's next `pump`. False when it does nothing here.
  bool command(Command c, int seconds = 0);

  // Reading thread: one received unit (time stamp in its stream's ticks), a whole picture for
  // video. Stored; true when it goes on to the pipeline now (at the live point).
  bool received(TimeshiftStore::Kind kind, const UnitRecord& record);
  // Reading thread, after every packet: carries out commands and feeds the pipeline from the store.
  void pump();
  Status status();
  // True once when the store had to give up its file.
  bool takeFallbackNotice() { return store_ && store_->takeFallbackNotice(); }
  // Any thread (the viewer ends): the store's file gives its space back at once.
  void giveBackSpace();
  const TimeshiftStore* store() const { return store_.get(); }
  // Runs on the reading thread inside every jump in the store, after the pipeline restarted and
  // before the jump's state is set: where a command of the shell may come in the middle of a jump.
  // For tests, which give their command there; set before `begin`.
  void setMidJumpHook(std::function<void()> hook) { midJump_ = std::move(hook); }

 private:
  // Normal speed, nothing paused, everything queued flushed: the next unit fed plays at once.
  void restartPipeline();
  void setState(State s);
  void jumpTo(double seconds);
  void goLive();
  // A jump's end: behind live from the place it went to, unless a command came since the reading
  // thread took its own: then that one stands (a pause holds the picture; a wind keeps its step).
  void landJump();
  void startTrick(int step);
  void feed();
  void feedTrick();
  bool feedUnit(std::uint64_t serial, bool trickKeyOnly);
  std::int32_t freshSequence();
  double seconds(TimeshiftStore::Kind kind, std::int64_t stamp) const;

  MediaPipeline& pipeline_;
  TimeshiftStore::Limits limits_;
  std::string directory_;
  std::unique_ptr<TimeshiftStore> store_;
  double videoTimeBase_ = 0.0;
  double audioTimeBase_ = 0.0;

  mutable std::mutex lock_;  // the state and the pending command: main thread writes, reading thread carries out
  State state_ = State::Off;
  Command pending_ = Command::None;
  int pendingSeconds_ = 0;
  int trickStep_ = 0;  // as the shell's commands left it (negative: rewinding)
  std::uint64_t commands_ = 0;  // commands taken in, counted
  std::uint64_t taken_ = 0;     // the count when the reading thread last took the pending command

  // Reading thread only.
  std::uint64_t cursor_ = 0;  // the next stored unit the pipeline gets
  bool videoNeedsKey_ = false;
  std::int32_t nextSequence_ = -2;  // store jumps use numbers the receiver never gives
  double liveLatency_ = 0.0;
  double liveSince_ = 0.0;  // wall time the picture reached the live point; 0 while behind
  std::optional<double> jumpTarget_;  // where the last jump went, until the picture is there
  double trickAt_ = 0.0;
  double trickWall_ = 0.0;
  std::uint64_t trickKey_ = UINT64_MAX;
  TimeshiftStore::Unit scratch_;
  std::function<void()> midJump_;
};

}  // namespace VidarinCore
