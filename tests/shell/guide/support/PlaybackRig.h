// The stream-playback core built over fakes, as the shell builds it over the real windows and
// viewer process: launcher, notification handler, advertisements, stop sequence, reconnect,
// bitrate recovery and transport controls.
#pragma once

#include "shell/guide/StreamPlayback.h"
#include "shell/session/ControlBarModel.h"
#include "tests/shell/guide/support/PlaybackFakes.h"
#include "tests/shell/session/QtTestSupport.h"

struct PlaybackRig {
  explicit PlaybackRig(StreamPlayback::Options options = {})
      : core({process, window, guide, messages, bar, [this] { return localPlayerHasItem; }},
             (kelvotest::coreApp(), std::move(options))) {}

  // What the play flow leaves behind for a title of this type with these servers.
  void select(const QString& streamtype, QStringList servers = {"rvs://h/title"}, QStringList bitrates = {"4000"}) {
    state.playing.streamtype = streamtype;
    state.playing.mediaTitle = "Title";
    state.video_name = "Title";
    state.ladder = {servers, bitrates, false, 0};
    state.decrypted_url = servers.value(0);
  }
  // The viewer's notice, as the handler receives it from the launcher.
  void notify(quint64 message, qint64 wParam) { handler.handle(message, wParam, 0); }
  QString lastUrl() const { return process.lastArguments().value(2); }
  QString lastStart() const { return process.lastArguments().value(3); }

  FakeViewerSpawner process;
  FakePlaybackWindow window;
  FakeGuideView guide;
  FakeShellMessages messages;
  ControlBarModel bar;
  bool localPlayerHasItem = false;
  StreamPlayback core;
  GuideState& state = core.state();
  h264Player& viewer = core.viewer();
  Advertisements& ads = core.ads();
  StopSequence& stop = core.stop();
  ViewerNotifications& handler = core.notifications();
  TransportControls& transport = core.transport();
};
