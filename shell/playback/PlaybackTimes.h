// How the player writes playback times: a programme's clock, a span of wall time, the distance
// behind live.
#pragma once

#include <QString>

namespace PlaybackTimes {

// "H:MM.SS": 3725 seconds are 1:02.05 (the bar's elapsed and total time).
QString TimeString(qint64 seconds);
// A span of wall time: "2:35", "1:02:05" beyond an hour (negative spans count as none).
QString SpanString(qint64 ms);
// "-2:35" behind live; "-1:02:05" beyond an hour.
QString BehindLiveString(qint64 ms);

}  // namespace PlaybackTimes
