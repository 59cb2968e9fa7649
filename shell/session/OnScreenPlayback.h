// What the main window's mouse logic and exit need of playback: whether something plays, the
// controls to bring back or hide, the confirmation that holds the exit, and the exit itself.
#pragma once

class OnScreenPlayback {
 public:
  virtual ~OnScreenPlayback() = default;
  // A title plays on the picture, in the viewer or in the local player: the controls fade then.
  virtual bool programmePlaying() const = 0;
  // The pay-per-view confirmation is up and the guide waits on it.
  virtual bool ppvConfirmationOpen() const = 0;
  virtual bool mediaFullScreen() const = 0;
  virtual void leaveMediaFullScreen() = 0;
  // The mouse moved: bring back the control bar and its buttons as playback allows.
  virtual void showPlaybackControls() = 0;
  // The mouse rested: hide the control bar.
  virtual void hidePlaybackControls() = 0;
  // The shell exits: end the viewer, keep the local player's place, cancel a download.
  virtual void shutDown() = 0;
  // The shell exits: a question of the play flow still open counts as cancelled (nothing is
  // charged), and nothing its answer would have started starts.
  virtual void dropQuestions() = 0;
};

// Nothing plays: the shell before playback is wired, and tests of the windows alone.
class NoPlayback : public OnScreenPlayback {
 public:
  bool programmePlaying() const override { return false; }
  bool ppvConfirmationOpen() const override { return false; }
  bool mediaFullScreen() const override { return false; }
  void leaveMediaFullScreen() override {}
  void showPlaybackControls() override {}
  void hidePlaybackControls() override {}
  void shutDown() override {}
  void dropQuestions() override {}
};
