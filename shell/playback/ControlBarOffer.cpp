// What the control bar offers for what plays.
#include "shell/playback/ControlBarOffer.h"

#include <algorithm>

#include "shell/playback/PlaybackTimes.h"

ControlBarOffer controlBarOffer(const PlaybackSnapshot& playing) {
  using Kind = PlaybackSnapshot::Kind;
  ControlBarOffer offer;
  offer.transportButtons = playing.transport;
  // A channel has no length to count towards; an advertisement keeps the title's times in place.
  const bool channel = playing.programme.isLiveChannel() || playing.looping;
  offer.times = !channel && playing.kind != Kind::Nothing;
  offer.slash = offer.times && playing.kind == Kind::OnDemand;
  if (playing.lengthSeconds > 0) {
    offer.elapsed = PlaybackTimes::TimeString(playing.positionSeconds);
    offer.total = PlaybackTimes::TimeString(playing.lengthSeconds);
    // The viewer's notices carry any 64-bit value: a difference no number holds is unknown.
    qint64 left = 0;
    offer.secondsLeft = __builtin_sub_overflow(playing.lengthSeconds, playing.positionSeconds, &left)
                            ? -1
                            : std::max<qint64>(0, left);
  }
  if (playing.timeshift.available) {
    offer.timeshift = true;
    offer.behindLive = PlaybackTimes::BehindLiveString(playing.timeshift.behindLiveMs);
    offer.storedSpanSeconds = int(playing.timeshift.spanMs / 1000);
    offer.storedPositionSeconds = int(playing.timeshift.positionMs / 1000);
    offer.atLive = playing.timeshift.atLive();
  }
  offer.recordButton = playing.liveChannel;
  offer.recording = playing.recording.state != PlaybackSnapshot::RecordingStage::Off;
  if (offer.recording) offer.recordingMark = QStringLiteral("REC ") + PlaybackTimes::SpanString(playing.recording.lengthMs);
  offer.advertisement = playing.advertisement();
  return offer;
}
