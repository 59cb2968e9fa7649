// What the control bar's buttons, the menu button and the keys of the picture area do to playback.
#pragma once

#include <QObject>

class ChannelZapper;
class ControlBarModel;
class GuideView;
class LocalPlayback;
class PlaybackWindow;
class StreamPlayback;
class VolumeControl;

class TransportControls : public QObject {
  Q_OBJECT
 public:
  // Fast forward needs this much of the title left, rewind this much behind.
  static constexpr qint64 kTrickMarginSeconds = 20;

  TransportControls(StreamPlayback& playback, ControlBarModel& bar, GuideView& guide, PlaybackWindow& window,
                    QObject* parent = nullptr);

  void fastForwardClicked();
  void rewindClicked();
  void pauseClicked();
  void playClicked();
  void stopClicked();
  void menuClicked();
  // A live channel kept in the viewer's timeshift store: back to the live point, and a place of the
  // stored span chosen on the bar's slider (seconds from its oldest part).
  void liveClicked();
  void timeshiftPositionChosen(int seconds);

  // The channel keys and the sound keys of the picture area go to these (either may be absent).
  void setZapper(ChannelZapper* zapper) { zapper_ = zapper; }
  void setVolume(VolumeControl* volume) { volume_ = volume; }
  // Pause, play and stop reach the local player while it holds a title (may be absent).
  void setLocalPlayback(LocalPlayback* local) { local_ = local; }

  // A key typed in the picture area (its text; Esc as "\x1b"); true when it did something.
  bool pictureKey(const QString& text, bool escape);
  // A key of the picture area by its Qt key code, for the keys without text: Page Up / Up tune the
  // previous channel, Page Down / Down the next; over a channel kept in the timeshift store Left and
  // Right step 10 s back and on, End goes back to live; true when it did something.
  bool pictureKeyCode(int key);
  void pictureDoubleClicked();
  // The picture area changed size: it takes the keyboard focus while something plays.
  bool pictureResized();

 private:
  // The local player holds the title the subscriber sees (only one player ever holds one).
  bool localHolds() const;

  StreamPlayback& playback_;
  ControlBarModel& bar_;
  GuideView& guide_;
  PlaybackWindow& window_;
  ChannelZapper* zapper_ = nullptr;
  VolumeControl* volume_ = nullptr;
  LocalPlayback* local_ = nullptr;
};
