// The playback cores wired together over fakes: launcher, notification handler, advertisements,
// stop sequence and transport controls, as the shell wires them.
#pragma once

#include "shell/guide/Advertisements.h"
#include "shell/guide/StopSequence.h"
#include "shell/guide/TransportControls.h"
#include "shell/guide/ViewerNotifications.h"
#include "shell/guide/h264Player.h"
#include "shell/guide/model/GuideState.h"
#include "shell/session/ControlBarModel.h"
#include "tests/shell/guide/support/PlaybackFakes.h"
#include "tests/shell/session/QtTestSupport.h"

struct PlaybackRig {
  PlaybackRig() {
    kelvotest::coreApp();
    QObject::connect(&viewer, &h264Player::notification, &handler, &ViewerNotifications::handle);
    QObject::connect(&viewer, &h264Player::viewerLost, &handler, &ViewerNotifications::viewerLost);
  }

  // What the play flow leaves behind for a title of this type with these servers.
  void select(const QString& streamtype, QStringList servers = {"rvs://h/title"}, QStringList bitrates = {"4000"}) {
    state.currentSelected.streamtype = streamtype;
    state.currentSelected.mediaTitle = "Title";
    state.video_name = "Title";
    state.streamServers = servers;
    state.streamBitrates = bitrates;
    state.max_rvslink = int(servers.size()) - 1;
    state.current_rvslink = 0;
    state.decrypted_url = servers.value(0);
  }
  // The viewer's notice, as the handler receives it from the launcher.
  void notify(quint64 message, qint64 wParam) { handler.handle(message, wParam, 0); }
  QString lastUrl() const { return process.lastArguments().value(2); }
  QString lastStart() const { return process.lastArguments().value(3); }

  FakeViewerProcess process;
  FakePlaybackWindow window;
  FakeGuideView guide;
  FakeShellMessages messages;
  GuideState state;
  ControlBarModel bar;
  h264Player viewer{process, window};
  bool localPlayerHasItem = false;
  Advertisements ads{state, viewer, bar, [this] { return localPlayerHasItem; }};
  StopSequence stop{viewer, bar, ads.timer(), state, window, guide};
  ViewerNotifications handler{viewer, state, bar, ads, stop, messages};
  TransportControls transport{viewer, bar, guide, state, stop, window};
};
