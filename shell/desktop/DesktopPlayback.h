// What the desktop (media keys, sound-menu widgets, the screen saver) sees of the shell's playback.
#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Implemented over the shell's players; everything runs on the UI thread. Reads must be cheap and
// must not block: the bus asks for them whenever a desktop widget wants to draw. The actions arrive
// from the event loop, never from inside a bus call, so they may open dialogs or nested loops. The
// desktop side checks what the state allows before it calls an action, yet an action that comes at
// a bad moment must still do nothing harmful.
class DesktopPlayback : public QObject {
  Q_OBJECT
 public:
  enum class State {
    Idle,     // nothing loaded: there is nothing to play
    Stopped,  // a title is loaded and stands still; play starts it again
    Paused,
    Playing,  // also while it opens or buffers: the user has asked for pictures
  };
  Q_ENUM(State)

  // What is loaded, as media player widgets name it.
  struct Item {
    // Differs whenever something else plays (another title or channel): the desktop then takes it
    // as a new track. Any text; empty while nothing is loaded.
    QString identity;
    // The title's name, or the channel's; empty when it has none.
    QString title;
    // The live channel it comes from; empty for a title.
    QString channel;
    bool operator==(const Item&) const = default;
  };

  using QObject::QObject;
  ~DesktopPlayback() override;

  virtual State state() const = 0;
  virtual Item item() const = 0;
  // Milliseconds; 0 or less while unknown and for live channels.
  virtual qint64 lengthMs() const = 0;
  // Milliseconds from the start of the title; 0 when nothing is loaded.
  virtual qint64 positionMs() const = 0;
  // Channel up and down: true only while a live channel plays and another one lies that way.
  virtual bool canGoNext() const = 0;
  virtual bool canGoPrevious() const = 0;
  // 0.0 silent to 1.0 full; nothing when the playing player offers no volume.
  virtual std::optional<double> volume() const { return std::nullopt; }
  // Jumps within what plays: a live channel kept in the timeshift store (its length is then the
  // stored span, its position the picture's place in it) or a title that allows them.
  virtual bool canSeek() const { return false; }

  virtual void play() = 0;
  virtual void pause() = 0;
  // Pauses while playing, otherwise plays.
  virtual void playPause() = 0;
  virtual void stop() = 0;
  virtual void next() = 0;
  virtual void previous() = 0;
  // Called only while volume() answers, with a value from 0.0 to 1.0.
  virtual void setVolume(double /*volume*/) {}
  // Called only while canSeek() answers: a jump of `offsetMs` (negative: back).
  virtual void seekBy(qint64 /*offsetMs*/) {}

  // The main window comes to the front; the whole program ends as through its exit button.
  virtual bool canRaise() const { return false; }
  virtual void raise() {}
  virtual bool canQuit() const { return false; }
  virtual void quit() {}

 signals:
  // Any of state, item, length, volume, canSeek, canGoNext or canGoPrevious may have changed; the
  // position moving on by itself needs no signal.
  void changed();
  // The position jumped (a step or a seek, back to live, a title resumed at a place): where it
  // lands, in milliseconds as positionMs() counts them. Comes after the `changed` of the same move.
  void jumped(qint64 positionMs);
};
