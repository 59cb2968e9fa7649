// The media player control as local playback sees it: media, play state, transport, position and events.
#pragma once

#include <QObject>
#include <QString>

class MediaControl : public QObject {
  Q_OBJECT
 public:
  // The control's play-state numbers; the shell compares against these values.
  enum class PlayState {
    Undefined = 0,  // nothing opened
    Stopped = 1,
    Paused = 2,
    Playing = 3,
    Buffering = 6,  // opening a media or waiting for data
    MediaEnded = 8,
  };
  Q_ENUM(PlayState)

  using QObject::QObject;
  ~MediaControl() override;

  // Setting a non-empty URL opens it and, with automatic start on, plays it; an empty URL closes
  // the media. Reading gives back the text last set.
  virtual QString URL() const = 0;
  virtual void setURL(const QString& url) = 0;
  virtual bool autoStart() const = 0;
  virtual void setAutoStart(bool on) = 0;

  virtual PlayState playState() const = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;

  // Seconds from the start of the media; a position set while the media still opens applies once it is open.
  virtual double currentPosition() const = 0;
  virtual void setCurrentPosition(double seconds) = 0;
  // Seconds; 0 while unknown.
  virtual double duration() const = 0;

  virtual bool mute() const = 0;
  virtual void setMute(bool on) = 0;
  // Sound level 0..100 (100 as the media comes); kept for every media opened later.
  virtual int volume() const = 0;
  virtual void setVolume(int level) = 0;
  // The picture covers the whole screen.
  virtual bool fullScreen() const = 0;
  virtual void setFullScreen(bool on) = 0;

  // For failure messages and logs: "Playing (3)".
  static QString describe(PlayState state);

 signals:
  void playStateChanged(MediaControl::PlayState state);
  // The position was set (a bookmark's resume, a place chosen): the media goes on from there.
  void positionJumped(double seconds);
  // The media could not be opened or played on; the control then rests as Stopped.
  void mediaError(const QString& description);
  void fullScreenChanged(bool on);
};
