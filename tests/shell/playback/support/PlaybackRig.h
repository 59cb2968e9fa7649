// The playback floor built over fakes, as the shell builds it over the real windows and viewer
// process; tests start programmes with the façade's own verb and look at the floor's parts.
#pragma once

#include "shell/playback/PlaybackFloor.h"
#include "shell/playback/StreamPlayback.h"
#include "shell/session/ControlBarModel.h"
#include "tests/shell/playback/support/PlaybackFakes.h"
#include "tests/shell/session/QtTestSupport.h"

struct PlaybackRig {
  explicit PlaybackRig(StreamPlayback::Options options = {})
      : core({process, window, guide, messages, desktop, bar, [this] { return localPlayerHasItem; }, {}, {}},
             (kelvotest::coreApp(), std::move(options))) {}

  // The programme as the play flow commits it: a title of this type ("vod", "iptv") named "Title",
  // on these servers, started from its beginning (a looping channel at the time of day).
  struct Start {
    QStringList servers{"rvs://h/title"};
    QStringList bitrates{"4000"};
    bool adaptive = false;
    bool looping = false;
    Programme::Advertising ads;
  };
  void play(const QString& streamtype, Start start) {
    Programme p;
    p.item.streamtype = streamtype;
    p.item.mediaTitle = "Title";
    p.ladder = {start.servers, start.bitrates, start.adaptive, 0};
    p.ads = start.ads;
    p.looping = start.looping;
    core.play(p);
  }
  void play(const QString& streamtype) { play(streamtype, Start{}); }
  // The viewer's notice, as the launcher hands it on: to the handler, then to the façade's `changed`.
  void notify(quint64 message, qint64 wParam) { emit viewer.notification(message, wParam, 0); }
  QString lastUrl() const { return process.lastArguments().value(2); }
  QString lastStart() const { return process.lastArguments().value(3); }

  FakeViewerSpawner process;
  FakePlaybackWindow window;
  FakeGuideView guide;
  FakeShellMessages messages;
  FakeDesktopNotifier desktop;
  ControlBarModel bar;
  bool localPlayerHasItem = false;
  StreamPlayback core;
  PlaybackFloor& floor = core.floor();
  PlaybackState& state = floor.state;  // a case may set up an edge (an advertisement playing) directly
  h264Player& viewer = floor.viewer;
  Advertisements& ads = floor.ads;
  StopSequence& stop = floor.stop;
  ViewerNotifications& handler = floor.notifications;
};
