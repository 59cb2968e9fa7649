// The playback floor's parts, built once from the shell's collaborators and wired to each other.
// StreamPlayback owns one; the floor's own tests reach its parts through it. Nothing outside
// shell/playback includes this file.
#pragma once

#include "shell/playback/Advertisements.h"
#include "shell/playback/BitrateRecovery.h"
#include "shell/playback/ChannelRecording.h"
#include "shell/playback/PlaybackState.h"
#include "shell/playback/StopSequence.h"
#include "shell/playback/StreamPlayback.h"
#include "shell/playback/StreamReconnect.h"
#include "shell/playback/Timeshift.h"
#include "shell/playback/ViewerNotifications.h"
#include "shell/playback/h264Player.h"

struct PlaybackFloor {
  PlaybackFloor(const StreamPlayback::Parts& parts, const StreamPlayback::Options& options);

  // A live channel's pictures are on the screen: the channel keys and recording work then.
  bool liveChannelOnScreen() const;
  // Rewind, pause and fast forward apply: an on-demand title, or a live channel kept in its store;
  // never an advertisement.
  bool offersTransport() const;

  PlaybackState state;
  h264Player viewer;
  Advertisements ads;
  StopSequence stop;
  StreamReconnect reconnect;
  BitrateRecovery recovery;
  ViewerNotifications notifications;
  Timeshift timeshift;
  ChannelRecording recording;
};
