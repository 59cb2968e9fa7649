// Ends playback and brings the guide back: the one sequence that stop, the end of a title and a
// stream that broke all run.
#include "shell/playback/StopSequence.h"

#include "shell/model/GuideView.h"
#include "shell/model/PlaybackWindow.h"
#include "shell/playback/PlaybackState.h"
#include "shell/playback/h264Player.h"
#include "shell/session/ControlBarModel.h"
#include "shell/session/ExtTimer.h"

void StopSequence::run() {
  endProgramme();
  window_.showMenuAndExitButtons();
  guide_.showGuide();
}

void StopSequence::endProgramme() {
  window_.resetPictureArea();
  viewer_.normalScreen();
  viewer_.stopPlaying();
  bar_.hideBar();
  adtimer_.setEnabled(false);
  state_.ad_playing = false;
  bar_.clearTimes();
  state_.video_name.clear();
  state_.playing = {};
}
