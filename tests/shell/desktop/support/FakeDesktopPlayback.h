// A playback the test sets by hand; its actions move its state as the shell's players would and are recorded.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "shell/desktop/DesktopPlayback.h"

class FakeDesktopPlayback : public DesktopPlayback {
 public:
  State state() const override { return state_; }
  Item item() const override { return item_; }
  qint64 lengthMs() const override { return lengthMs_; }
  qint64 positionMs() const override { return positionMs_; }
  bool canGoNext() const override { return canGoNext_; }
  bool canGoPrevious() const override { return canGoPrevious_; }
  std::optional<double> volume() const override { return volume_; }
  bool canRaise() const override { return true; }
  bool canQuit() const override { return true; }
  bool canSeek() const override { return canSeek_; }
  void seekBy(qint64 offsetMs) override { calls << QString("seekBy %1").arg(offsetMs); }
  // A jump as the players report one (a step in the store, a seek, a resume).
  void jump(qint64 toMs) {
    positionMs_ = toMs;
    emit jumped(toMs);
  }
  // Another title started at a place, told only by its jump.
  void resumeAnother(const QString& title, qint64 lengthMs, qint64 atMs) {
    item_ = {title, title, {}};
    lengthMs_ = lengthMs;
    state_ = State::Playing;
    jump(atMs);
  }

  void play() override { act("play", State::Playing); }
  void pause() override { act("pause", State::Paused); }
  void playPause() override { act("playPause", state_ == State::Playing ? State::Paused : State::Playing); }
  void stop() override { act("stop", State::Stopped); }
  void next() override { act("next", state_); }
  void previous() override { act("previous", state_); }
  void setVolume(double v) override {
    calls << QString("setVolume %1").arg(v);
    volume_ = v;
    emit changed();
  }
  void raise() override { calls << "raise"; }
  void quit() override { calls << "quit"; }

  // Loads a title in the given state, as the play flow would (its name is its identity).
  void load(const QString& title, qint64 lengthMs, State state = State::Playing) {
    item_ = {title, title, {}};
    lengthMs_ = lengthMs;
    state_ = state;
    emit changed();
  }
  // Loads a live channel (length 0); programme, when given, is its title on the channel.
  void tune(const QString& channel, const QString& programme = {}) {
    item_ = {channel + "/" + programme, programme.isEmpty() ? channel : programme, channel};
    lengthMs_ = 0;
    state_ = State::Playing;
    emit changed();
  }
  void setState(State s) {
    state_ = s;
    emit changed();
  }
  void setChannelNeighbours(bool next, bool previous) {
    canGoNext_ = next;
    canGoPrevious_ = previous;
    emit changed();
  }
  // A live channel kept for timeshift: seeking within what is kept.
  void offerSeeking(bool on) {
    canSeek_ = on;
    emit changed();
  }
  void setPositionMs(qint64 ms) { positionMs_ = ms; }  // moves on without a signal, as playback does
  void offerVolume(std::optional<double> v) {
    volume_ = v;
    emit changed();
  }

  QStringList calls;

 private:
  void act(const char* name, State to) {
    calls << name;
    state_ = to;
    emit changed();
  }

  State state_ = State::Idle;
  Item item_;
  qint64 lengthMs_ = 0;
  qint64 positionMs_ = 0;
  bool canGoNext_ = false;
  bool canGoPrevious_ = false;
  bool canSeek_ = false;
  std::optional<double> volume_;
};
