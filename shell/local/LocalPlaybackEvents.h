// The main window's reactions to the local media control, its clip and error time-outs and the full-screen button.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "shell/local/MediaControl.h"

class CTimeout;
class PlayerAdaptor;
class ShellMessages;

class LocalPlaybackEvents : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kBufferingText = "Please Wait... Transmitting";
  static constexpr const char* kErrorText = "TV signal not available. Please come back later.";
  static constexpr const char* kPreviewText = "Please wait for the video to be fully downloaded";

  // mediaClipTimer (1 s) and terminateWmpError (4 s) are the main window's time-outs; everything
  // given here must outlive this object.
  LocalPlaybackEvents(MediaControl& control, PlayerAdaptor& adaptor, ShellMessages& messages, CTimeout& mediaClipTimer,
                      CTimeout& terminateWmpError, QObject* parent = nullptr);

  // The guide's preview test: true when playback is about to overtake a title that still downloads.
  std::function<bool()> previewTimeout = [] { return false; };
  // A title reached its end with nothing to play after it (alone, or the playlist's last).
  std::function<void()> titleEnded;

  // The click of full_screen_button: full screen only while the control plays.
  void fullScreenClicked();

 private:
  void onPlayState(MediaControl::PlayState state);
  void onMediaError();
  void onClipTimer();
  void onTerminateWmpError();

  MediaControl& control_;
  PlayerAdaptor& adaptor_;
  ShellMessages& messages_;
  CTimeout& mediaClipTimer_;
  CTimeout& terminateWmpError_;
};
