// The shell's playback as the desktop sees it: the stream viewer while it holds a programme, else
// the local player; channel up and down through the zapper; the subscriber's sound level; the jumps
// of either player.
#pragma once

#include <QString>

#include <functional>

#include "shell/desktop/DesktopPlayback.h"
#include "shell/playback/PlaybackSnapshot.h"

class ChannelZapper;
class MediaControl;
class PlayerAdaptor;
class StreamPlayback;
class TransportControls;
class VolumeControl;

class ShellDesktopPlayback : public DesktopPlayback {
  Q_OBJECT
 public:
  struct Parts {
    StreamPlayback& playback;
    // Play, pause and stop as the bar's buttons do them.
    TransportControls& transport;
    MediaControl& local;
    PlayerAdaptor& localPlayer;
    ChannelZapper& zapper;
    VolumeControl& volume;
    std::function<void()> raise;
    std::function<void()> quit;  // the exit button's way out
  };
  explicit ShellDesktopPlayback(Parts parts, QObject* parent = nullptr);

  State state() const override;
  Item item() const override;
  qint64 lengthMs() const override;
  qint64 positionMs() const override;
  bool canGoNext() const override;
  bool canGoPrevious() const override { return canGoNext(); }  // the channel list wraps around
  std::optional<double> volume() const override;
  bool canSeek() const override;
  void seekBy(qint64 offsetMs) override;
  // The desktop hears of what changed outside the players (the guide's channels came).
  void refresh() { followStream(); }

  void play() override;
  void pause() override;
  void playPause() override;
  void stop() override;
  void next() override;
  void previous() override;
  void setVolume(double volume) override;
  bool canRaise() const override { return bool(p_.raise); }
  void raise() override;
  bool canQuit() const override { return bool(p_.quit); }
  void quit() override;

 private:
  bool viewerHolds() const;
  // The desktop's figures read from one snapshot of the stream (one notice, one snapshot).
  void followStream();
  State state(const PlaybackSnapshot& stream) const;
  Item item(const PlaybackSnapshot& stream) const;
  qint64 lengthMs(const PlaybackSnapshot& stream) const;
  bool canSeek(const PlaybackSnapshot& stream) const;
  // A title of the movie cache in the local player, with a known length, can be wound anywhere.
  bool localSeekable() const;

  // What the desktop was last told.
  struct Announced {
    State state = State::Idle;
    Item item;
    bool canSeek = false;
    bool canGoNext = false;
    qint64 lengthMs = 0;
    bool operator==(const Announced&) const = default;
  } announced_;
  State localState() const;

  Parts p_;
};
