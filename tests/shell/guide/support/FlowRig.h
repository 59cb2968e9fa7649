// The play flow over the stream-playback core's rig, with scripted web services, a local player
// without output and fake dialogs: what the flow and the controls built beside it are tested on.
#pragma once

#include "shell/feed/webfunction.h"
#include "shell/guide/PlayFlow.h"
#include "shell/local/NullMediaControl.h"
#include "shell/local/PlayerAdaptor.h"
#include "shell/model/GuidePanelModel.h"
#include "shell/session/PlayerProperties.h"
#include "tests/shell/guide/support/ScriptedWebServices.h"
#include "tests/shell/playback/support/PlaybackRig.h"

struct FlowRig {
  FlowRig() {
    local.setMediaPlayer(&control);
    local.setPlayerProp(&props);
  }

  PlaybackRig rig;
  PlayerProperties props;
  ScriptedWebServices services;
  webfunction hits{services};
  NullMediaControl control;
  PlayerAdaptor local;
  GuidePanelModel panel;
  FakeFlowDialogs dialogs;
  // The session's "secureToken" as the flow reads it.
  QString secureToken = "0";
  PlayFlow flow{{rig.core, props, [this](const QString& a) { return a == "secureToken" ? secureToken : QString(); },
                 services, hits, local, rig.bar, panel, dialogs, rig.messages, rig.guide, rig.window}};
};
