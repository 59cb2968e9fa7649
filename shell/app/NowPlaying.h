// What plays, as the desktop names it: the one rule for its title, its channel, and when it counts
// as something else (a new track for media player widgets). A programme guide's schedule, once the
// snapshot carries the programme on a channel, goes here: its title, and its start in the identity.
#pragma once

#include <QString>

#include <optional>

#include "shell/desktop/DesktopPlayback.h"
#include "shell/library/MediaInfo.h"
#include "shell/playback/PlaybackSnapshot.h"

namespace NowPlaying {

// The viewer's programme (an advertisement in its place keeps the programme's name).
DesktopPlayback::Item ofStream(const PlaybackSnapshot& stream);
// A title of the movie cache in the local player: its record when the library gave one, else its file.
DesktopPlayback::Item ofLocalTitle(const std::optional<MediaInfo>& record, const QString& url);

}  // namespace NowPlaying
