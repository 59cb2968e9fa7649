// Ends playback and brings the guide back: the one sequence that stop, the end of a title and a
// stream that broke all run.
#pragma once

class ControlBarModel;
class ExtTimer;
class GuideView;
class PlaybackWindow;
class h264Player;
struct PlaybackState;

class StopSequence {
 public:
  StopSequence(h264Player& viewer, ControlBarModel& bar, ExtTimer& adtimer, PlaybackState& state, PlaybackWindow& window,
               GuideView& guide)
      : viewer_(viewer), bar_(bar), adtimer_(adtimer), state_(state), window_(window), guide_(guide) {}

  // Picture area to its resting colour and normal layout, the viewer stopped, the bar hidden and
  // cleared, advertisements off, the title forgotten, the menu and exit buttons and the guide back.
  void run();
  // The same ending without bringing the guide or the buttons back: the local player takes the
  // picture over.
  void endProgramme();

 private:
  h264Player& viewer_;
  ControlBarModel& bar_;
  ExtTimer& adtimer_;
  PlaybackState& state_;
  PlaybackWindow& window_;
  GuideView& guide_;
};
