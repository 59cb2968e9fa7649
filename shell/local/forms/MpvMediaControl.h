// The local player's media control on libmpv: a picture in a widget of its own, mpv's events read on the UI thread.
#pragma once

#include <QPointer>
#include <QRect>

#include <atomic>

#include "shell/local/MediaControl.h"
#include "shell/local/forms/MpvLibrary.h"
#include "shell/local/forms/MpvVideoSurface.h"


class MpvMediaControl : public MediaControl {
  Q_OBJECT
 public:
  struct Options {
    // mpv's audio output ("null" in tests); empty lets mpv pick the desktop's.
    QString audioOutput;
  };

  // The picture goes into a new widget placed in parent (wmpPlayer); the control owns it and, with
  // a parent, is owned by the parent in turn.
  explicit MpvMediaControl(QWidget* parent, Options options = {});
  ~MpvMediaControl() override;

  MpvVideoSurface* widget() const { return surface_; }
  // Starts libmpv if nothing has needed it yet; false when it cannot be started (every media then
  // ends in the error event).
  bool isReady() { return ensureCore(); }

  QString URL() const override { return url_; }
  void setURL(const QString& url) override;
  bool autoStart() const override { return autoStart_; }
  void setAutoStart(bool on) override { autoStart_ = on; }
  PlayState playState() const override { return state_; }
  void play() override;
  void pause() override;
  void stop() override;
  double currentPosition() const override { return position_; }
  void setCurrentPosition(double seconds) override;
  double duration() const override { return duration_; }
  bool mute() const override { return mute_; }
  void setMute(bool on) override;
  int volume() const override { return volume_; }
  void setVolume(int level) override;
  bool fullScreen() const override { return fullScreen_; }
  void setFullScreen(bool on) override;

 private:
  // What the current media is doing, as far as mpv has told us.
  enum class Phase {
    Closed,     // nothing open, or the media stopped, ended or failed
    Requested,  // loadfile sent, mpv has not started our entry yet
    Opening,    // mpv started our entry
    Loaded,     // the file is open; playback not yet running
    Started,    // playback runs (or is paused)
  };

  // The core is made for the first media, not with the control: see MpvLibrary.
  bool ensureCore();
  static void wakeup(void* self);
  void drainEvents();
  void handle(const mpv_event& event);
  void startLoad();
  void loadAnswered(const mpv_event& reply);
  void closeMedia();
  void seekNow(double seconds);
  void setFlag(const char* name, bool on);
  void applyVolume();
  void setState(PlayState state);
  PlayState openState() const;
  void fail(const QString& description);
  void shutDown();

  QPointer<MpvVideoSurface> surface_;
  Options options_;
  const MpvLibrary* lib_ = nullptr;
  mpv_handle* mpv_ = nullptr;
  bool coreEnded_ = false;  // shut down, or failed to start: never made again
  std::atomic<bool> wakeupQueued_{false};

  QString url_;
  bool autoStart_ = true;
  PlayState state_ = PlayState::Undefined;
  Phase phase_ = Phase::Closed;
  // mpv's playlist entry of the media opened last (0 until mpv names it); events of any other
  // entry are stale. loadNumber_ tells the answer to the latest loadfile from older ones.
  qint64 entry_ = 0;
  quint64 loadNumber_ = 0;
  bool paused_ = false;
  bool waitingForCache_ = false;
  double position_ = 0;
  double duration_ = 0;
  // A position asked for while the media still opens; mpv takes seeks only once it is loaded.
  double pendingSeek_ = -1;
  bool seekInFlight_ = false;
  bool mute_ = false;
  int volume_ = 100;

  bool fullScreen_ = false;
  QPointer<QWidget> home_;
  QRect homeGeometry_;
  bool homeVisible_ = false;
};
