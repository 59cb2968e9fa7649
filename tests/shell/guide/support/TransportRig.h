// The playback floor's rig with the bar's buttons and the picture's keys over it, as the shell
// wires them.
#pragma once

#include "shell/guide/TransportControls.h"
#include "tests/shell/playback/support/PlaybackRig.h"

struct TransportRig : PlaybackRig {
  TransportControls transport{core, bar, guide, window};
};
