// How the player writes playback times.
#include "shell/playback/PlaybackTimes.h"

#include <algorithm>

namespace PlaybackTimes {

// Negative seconds show as 0:00.00. Minutes and seconds are padded to two digits, but hours are
// neither padded nor capped, so 3725 seconds give 1, 02 and 05, which reads "1:02.05".
QString TimeString(qint64 seconds) {
  if (seconds < 0) seconds = 0;
  return QStringLiteral("%1:%2.%3")
      .arg(seconds / 3600)
      .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
      .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// Milliseconds are cut down to whole seconds, so 155999 ms reads "2:35".
QString SpanString(qint64 ms) {
  const qint64 seconds = std::max<qint64>(0, ms) / 1000;
  // From one hour up an hours field is added: 3725000 ms reads "1:02:05".
  if (seconds >= 3600)
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg((seconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The minus sign is always put in front, so 0 ms reads "-0:00".
QString BehindLiveString(qint64 ms) { return QLatin1Char('-') + SpanString(ms); }

}  // namespace PlaybackTimes
