// The one owner of what the viewer plays: the record of the programme (a copy taken when its play
// started, never the guide's selection), the viewer launcher, advertisements, the stop sequence,
// the viewer's notifications, reconnect, bitrate recovery and the transport rules. It is built
// from interfaces and options only, so the shell and the tests put together this same object.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "shell/guide/Advertisements.h"
#include "shell/guide/BitrateRecovery.h"
#include "shell/guide/StopSequence.h"
#include "shell/guide/StreamReconnect.h"
#include "shell/guide/TransportControls.h"
#include "shell/guide/ViewerNotifications.h"
#include "shell/guide/h264Player.h"
#include "shell/guide/model/GuideState.h"

class ControlBarModel;
class GuideView;
class PlaybackWindow;
class ShellMessages;
class ViewerSpawner;

class StreamPlayback : public QObject {
  Q_OBJECT
 public:
  struct Options {
    // The viewer program; empty for the one beside the shell.
    QString viewerProgram;
    // The X11 window the viewer draws into (0: none, as in tests).
    quint64 pictureWindow = 0;
    // A broken programme stream is tried again on this schedule before the stop sequence runs.
    StreamReconnect::Schedule reconnect;
    // Step back up to a higher bitrate after a quiet spell (the subscriber's opt-in).
    bool bitrateBackUp = false;
    int bitrateQuietMs = BitrateRecovery::kQuietMs;
  };

  struct Parts {
    ViewerSpawner& process;
    PlaybackWindow& window;
    GuideView& guide;
    ShellMessages& messages;
    ControlBarModel& bar;
    // The local player holds a title: no advertisement starts then.
    std::function<bool()> localPlayerHasItem;
  };

  StreamPlayback(Parts parts, Options options, QObject* parent = nullptr);

  // What the viewer plays (empty when nothing does).
  const MediaInfo& playing() const { return state_.playing; }
  // A live channel plays now: the channel keys change channels only then.
  bool liveChannelPlaying() const;
  // The viewer holds the programme (playing, or paused with the programme kept); otherwise the
  // local player is the one that plays, if any does.
  bool holdsProgramme() const;
  // The local player starts a title: the viewer's programme ends, the guide stays as it is.
  void yieldToLocalPlayer();

  GuideState& state() { return state_; }
  h264Player& viewer() { return viewer_; }
  Advertisements& ads() { return ads_; }
  StopSequence& stop() { return stop_; }
  ViewerNotifications& notifications() { return notifications_; }
  StreamReconnect& reconnect() { return reconnect_; }
  BitrateRecovery& recovery() { return recovery_; }
  TransportControls& transport() { return transport_; }

 private:
  GuideState state_;
  h264Player viewer_;
  Advertisements ads_;
  StopSequence stop_;
  ViewerNotifications notifications_;
  StreamReconnect reconnect_;
  BitrateRecovery recovery_;
  TransportControls transport_;
};
