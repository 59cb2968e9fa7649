// The playback floor's insides as the whole-shell tests and the demo tour watch them: the viewer
// launcher's status and notices, the programme's variables, the recording. The shell itself reads
// only the snapshot.
#pragma once

#include "shell/app/PlayerAssembly.h"
#include "shell/playback/PlaybackFloor.h"

namespace kelvotest {

inline h264Player& viewerOf(PlayerAssembly& player) { return player.playback().floor().viewer; }
inline const PlaybackState& stateOf(PlayerAssembly& player) { return player.playback().floor().state; }
inline ChannelRecording& recordingOf(PlayerAssembly& player) { return player.playback().floor().recording; }
inline StreamReconnect& reconnectOf(PlayerAssembly& player) { return player.playback().floor().reconnect; }

}  // namespace kelvotest
