// Playback as the main window's mouse logic and exit see it: the control bar brought back with the
// buttons playback allows, the local player's full screen, and what holds or ends the exit.
#pragma once

#include <functional>

#include "shell/session/OnScreenPlayback.h"

class ControlBarModel;
class GuideView;
class PlayFlow;
class PlaybackWindow;
class PlayerAdaptor;
class StreamPlayback;

class OnScreenControls : public OnScreenPlayback {
 public:
  OnScreenControls(StreamPlayback& playback, PlayerAdaptor& local, ControlBarModel& bar, GuideView& guide,
                   PlayFlow& flow, PlaybackWindow& window, std::function<bool()> downloading,
                   std::function<void()> cancelDownload)
      : playback_(playback), local_(local), bar_(bar), guide_(guide), flow_(flow), window_(window),
        downloading_(std::move(downloading)), cancelDownload_(std::move(cancelDownload)) {}

  bool programmePlaying() const override;
  bool ppvConfirmationOpen() const override;
  bool mediaFullScreen() const override;
  void leaveMediaFullScreen() override;
  void showPlaybackControls() override;
  void hidePlaybackControls() override;
  void shutDown() override;
  void dropQuestions() override;

 private:
  StreamPlayback& playback_;
  PlayerAdaptor& local_;
  ControlBarModel& bar_;
  GuideView& guide_;
  PlayFlow& flow_;
  PlaybackWindow& window_;
  std::function<bool()> downloading_;
  std::function<void()> cancelDownload_;
};
