// What the control bar's buttons, the menu button and the keys of the picture area do to playback.
#pragma once

#include <QObject>

class ControlBarModel;
class GuideView;
class PlaybackWindow;
class StopSequence;
class h264Player;
struct GuideState;

class TransportControls : public QObject {
  Q_OBJECT
 public:
  // Fast forward needs this much of the title left, rewind this much behind.
  static constexpr qint64 kTrickMarginSeconds = 20;

  TransportControls(h264Player& viewer, ControlBarModel& bar, GuideView& guide, GuideState& state, StopSequence& stop,
                    PlaybackWindow& window, QObject* parent = nullptr);

  void fastForwardClicked();
  void rewindClicked();
  void pauseClicked();
  void playClicked();
  void stopClicked();
  void menuClicked();

  // A key typed in the picture area (its text; Esc as "\x1b"); true when it did something.
  bool pictureKey(const QString& text, bool escape);
  void pictureDoubleClicked();
  // The picture area changed size: it takes the keyboard focus while something plays.
  bool pictureResized();

 private:
  // Live channels and advertisements never get the transport buttons.
  bool transportAllowed() const;

  h264Player& viewer_;
  ControlBarModel& bar_;
  GuideView& guide_;
  GuideState& state_;
  StopSequence& stop_;
  PlaybackWindow& window_;
};
