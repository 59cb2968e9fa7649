// A media control that plays nothing and never changes state, for shells and tests that need no picture.
#pragma once

#include "shell/local/MediaControl.h"

// Keeps only URL, automatic start, mute and volume, so reading gives back what was last set; the
// play state stays Undefined, transport, position and full-screen requests are dropped, and none
// of its code emits a signal.
class NullMediaControl : public MediaControl {
  Q_OBJECT
 public:
  using MediaControl::MediaControl;

  QString URL() const override { return url_; }
  void setURL(const QString& url) override { url_ = url; }
  bool autoStart() const override { return autoStart_; }
  void setAutoStart(bool on) override { autoStart_ = on; }
  PlayState playState() const override { return PlayState::Undefined; }
  void play() override {}
  void pause() override {}
  void stop() override {}
  double currentPosition() const override { return 0; }
  void setCurrentPosition(double) override {}
  double duration() const override { return 0; }
  bool mute() const override { return mute_; }
  void setMute(bool on) override { mute_ = on; }
  int volume() const override { return volume_; }
  void setVolume(int level) override { volume_ = level; }
  bool fullScreen() const override { return false; }
  void setFullScreen(bool) override {}

 private:
  QString url_;
  bool autoStart_ = true;
  bool mute_ = false;
  // Starts at 100 like a media as it comes; setVolume stores any level, with no clamping to
  // 0..100.
  int volume_ = 100;
};
