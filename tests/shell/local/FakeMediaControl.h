// A media control for headless tests: logs every call, changes state at once, and ends or fails on request.
#pragma once

#include <QElapsedTimer>
#include <QStringList>

#include "shell/local/MediaControl.h"

class FakeMediaControl : public MediaControl {
 public:
  FakeMediaControl() { clock.start(); }

  QString URL() const override { return url_; }
  void setURL(const QString& url) override {
    url_ = url;
    calls << "url:" + url;
    openedAt << clock.elapsed();
    position_ = 0;
    if (url.isEmpty()) {
      setState(PlayState::Undefined);
    } else {
      setState(PlayState::Buffering);
      setState(autoStart_ ? PlayState::Playing : PlayState::Paused);
    }
  }
  bool autoStart() const override { return autoStart_; }
  void setAutoStart(bool on) override { autoStart_ = on; }
  PlayState playState() const override { return state_; }
  void play() override {
    calls << "play";
    if (!url_.isEmpty()) setState(PlayState::Playing);
  }
  void pause() override {
    calls << "pause";
    if (state_ == PlayState::Playing || state_ == PlayState::Buffering) setState(PlayState::Paused);
  }
  void stop() override {
    calls << "stop";
    position_ = 0;
    if (!url_.isEmpty()) setState(PlayState::Stopped);
  }
  double currentPosition() const override { return position_; }
  void setCurrentPosition(double seconds) override {
    calls << "pos:" + QString::number(seconds);
    position_ = seconds;
    emit positionJumped(seconds);
  }
  double duration() const override { return 100; }
  bool mute() const override { return mute_; }
  void setMute(bool on) override {
    calls << QStringLiteral("mute:%1").arg(on ? 1 : 0);
    mute_ = on;
  }
  int volume() const override { return volume_; }
  void setVolume(int level) override {
    calls << QStringLiteral("volume:%1").arg(level);
    volume_ = level;
  }
  bool fullScreen() const override { return fullScreen_; }
  void setFullScreen(bool on) override {
    calls << QStringLiteral("fullScreen:%1").arg(on ? 1 : 0);
    fullScreen_ = on;
  }

  // What a player does by itself.
  void setState(PlayState state) {
    if (state == state_) return;
    state_ = state;
    emit playStateChanged(state);
  }
  void playTo(double seconds) { position_ = seconds; }
  void reachEnd() {
    position_ = 0;
    setState(PlayState::MediaEnded);
  }
  void failWith(const QString& why) {
    emit mediaError(why);
    setState(PlayState::Stopped);
  }
  // The media opened, in order.
  QStringList opened() const {
    QStringList urls;
    for (const QString& c : calls) {
      if (c.startsWith("url:")) urls << c.mid(4);
    }
    return urls;
  }

  QStringList calls;
  QList<qint64> openedAt;  // ms since the fake was made, one per setURL
  QElapsedTimer clock;

 private:
  QString url_;
  bool autoStart_ = true;
  PlayState state_ = PlayState::Undefined;
  double position_ = 0;
  bool mute_ = true;  // starts muted, so a test sees play() unmute it
  int volume_ = 100;
  bool fullScreen_ = false;
};
