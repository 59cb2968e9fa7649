// Brings a programme whose stream broke back by itself: the same address again after growing
// pauses, an on-demand title at the position it had reached, "Reconnecting…" on the picture
// meanwhile; a stop, a pause or another choice cancels it, and only a stream that stays away hands
// over to the stop sequence.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <vector>

#include "shell/playback/ReconnectSchedule.h"
#include "shell/playback/h264Player.h"

class PlaybackWindow;
struct PlaybackState;

class StreamReconnect : public QObject {
  Q_OBJECT
 public:
  enum class State { Idle, Waiting, Attempting };
  Q_ENUM(State)

  using Schedule = ReconnectSchedule;

  StreamReconnect(h264Player& viewer, PlaybackState& state, PlaybackWindow& window, Schedule schedule,
                  QObject* parent = nullptr);
  StreamReconnect(h264Player& viewer, PlaybackState& state, PlaybackWindow& window, QObject* parent = nullptr)
      : StreamReconnect(viewer, state, window, Schedule{}, parent) {}

  // Starts the programme's stream again on the current server at this position (0: live, or the beginning).
  std::function<void(qint64 position)> restart;

  State state() const { return state_; }
  int attempts() const { return attempts_; }

  // The running viewer opened its stream (WM_VIEWER_ACTIVE 1).
  void opened();
  // The running viewer's stream broke or the viewer was lost. True when a reconnect takes it over;
  // false when the caller's own ending applies (never played, an advertisement, nothing playing, or
  // the round ran out: then gaveUp() tells which).
  bool streamBroke();
  bool gaveUp() const { return gaveUp_; }
  void cancel();

  static constexpr const char* kNote = "Reconnecting\u2026";

 signals:
  void stateChanged(StreamReconnect::State state);

 private:
  void setState(State s);
  void attempt();
  int nextPauseMs() const;

  h264Player& viewer_;
  PlaybackState& guide_;
  PlaybackWindow& window_;
  Schedule schedule_;
  State state_ = State::Idle;
  QTimer pause_;
  QElapsedTimer sinceBreak_, sinceBack_;
  quint64 openedRun_ = 0;   // the last run whose stream opened
  quint64 attemptRun_ = 0;  // the run our last attempt started
  qint64 position_ = 0;
  int attempts_ = 0;
  bool gaveUp_ = false;
  bool restarting_ = false;
};
