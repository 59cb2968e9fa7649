// What the control bar offers for each kind of playback: the transport buttons, the times, the
// store's slider and "-0:10", Rec and "REC 1:05", and the advertisement's own countdown.
#include "shell/playback/ControlBarOffer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using Kind = PlaybackSnapshot::Kind;
using Stage = PlaybackSnapshot::RecordingStage;

// Builds the baseline snapshot for one kind of playback. Every kind except Nothing and LocalTitle
// holds a programme and is on screen. Live channels get the "iptv" stream type, while on-demand
// titles and advertisements get "vod". Only an on-demand title has transport by default, so a live
// channel gets pause and winding only from a store.
PlaybackSnapshot playing(Kind kind) {
  PlaybackSnapshot s;
  s.kind = kind;
  s.holdsProgramme = kind != Kind::Nothing && kind != Kind::LocalTitle;
  s.onScreen = s.holdsProgramme;
  if (kind == Kind::LiveChannel) s.programme.streamtype = "iptv";
  if (kind == Kind::OnDemand || kind == Kind::Advertisement) s.programme.streamtype = "vod";
  s.liveChannel = kind == Kind::LiveChannel;
  s.transport = kind == Kind::OnDemand;
  return s;
}

}  // namespace

// Each row states the bar's whole offer for one snapshot, so a change to one flag in
// controlBarOffer shows up against every kind of playback at once.
TEST(ControlBarOfferTest, EachKindOfPlayback) {
  const auto stored = [](qint64 behindMs, qint64 spanMs, qint64 positionMs) {
    PlaybackSnapshot s = playing(Kind::LiveChannel);
    // The timeshift fields go in the order available, behind, span, position, as the rows show.
    // stored(10000, 60000, 50000) is shown as "-0:10".
    s.timeshift = {true, behindMs, spanMs, positionMs};
    s.transport = true;  // a channel kept in its store winds and pauses
    return s;
  };
  const auto recording = [](Stage stage, qint64 ms) {
    PlaybackSnapshot s = playing(Kind::LiveChannel);
    s.recording = {stage, ms, "/cache/Kelvo News.rec.ts"};
    return s;
  };
  const auto looping = [] {
    PlaybackSnapshot s = playing(Kind::LiveChannel);
    s.looping = true;
    return s;
  };
  // A pause keeps the picture only when the channel has a store, and the live-channel flag then
  // follows the programme's stream type. A channel paused without a store therefore loses its Rec
  // button along with the picture.
  const auto paused = [](PlaybackSnapshot s) {
    s.paused = true;
    s.onScreen = s.timeshift.available;
    s.liveChannel = s.onScreen && s.programme.isLiveChannel();
    return s;
  };
  // Worked values behind the rows: 400 ms behind reads "-0:00" and counts as at the live point,
  // but 5000 ms does not. 3725000 ms is 1 h 2 min 5 s, which reads "-1:02:05". 65400 ms of
  // recording reads "REC 1:05", with the spare 400 ms dropped.
  const struct {
    const char* what;
    PlaybackSnapshot snapshot;
    bool transport, times, slash, timeshift;
    const char* behindLive;
    bool atLive, recordButton, recording;
    const char* mark;
    bool advertisement;
  } cases[] = {
      {"nothing plays", playing(Kind::Nothing), false, false, false, false, "", true, false, false, "", false},
      {"on-demand title", playing(Kind::OnDemand), true, true, true, false, "", true, false, false, "", false},
      {"live channel", playing(Kind::LiveChannel), false, false, false, false, "", true, true, false, "", false},
      {"looping channel file", looping(), false, false, false, false, "", true, true, false, "", false},
      {"advertisement", playing(Kind::Advertisement), false, true, false, false, "", true, false, false, "", true},
      {"channel at the live point", stored(400, 60000, 60000), true, false, false, true, "-0:00", true, true, false,
       "", false},
      {"channel 10 s behind", stored(10000, 60000, 50000), true, false, false, true, "-0:10", false, true, false, "",
       false},
      {"channel over an hour behind", stored(3725000, 4000000, 275000), true, false, false, true, "-1:02:05", false,
       true, false, "", false},
      {"channel paused in its store", paused(stored(5000, 60000, 55000)), true, false, false, true, "-0:05", false,
       true, false, "", false},
      {"channel paused without a store", paused(playing(Kind::LiveChannel)), false, false, false, false, "", true,
       false, false, "", false},
      {"recording asked", recording(Stage::Asked, 0), false, false, false, false, "", true, true, true, "REC 0:00",
       false},
      {"recording for 65 s", recording(Stage::Recording, 65400), false, false, false, false, "", true, true, true,
       "REC 1:05", false},
      {"local title", playing(Kind::LocalTitle), false, true, false, false, "", true, false, false, "", false},
  };
  // The snapshot's description is streamed with every check, so a failing row names its case.
  for (const auto& c : cases) {
    const ControlBarOffer o = controlBarOffer(c.snapshot);
    EXPECT_EQ(o.transportButtons, c.transport) << c.what;
    EXPECT_EQ(o.times, c.times) << c.what;
    EXPECT_EQ(o.slash, c.slash) << c.what;
    EXPECT_EQ(o.timeshift, c.timeshift) << c.what;
    EXPECT_EQ(o.behindLive, QString::fromLatin1(c.behindLive)) << c.what;
    EXPECT_EQ(o.atLive, c.atLive) << c.what;
    EXPECT_EQ(o.recordButton, c.recordButton) << c.what;
    EXPECT_EQ(o.recording, c.recording) << c.what;
    EXPECT_EQ(o.recordingMark, QString::fromLatin1(c.mark)) << c.what;
    EXPECT_EQ(o.advertisement, c.advertisement) << c.what;
  }
}

// Milliseconds are cut down to whole seconds, not rounded: a 95999 ms span gives 95 and an 83499
// ms position gives 83.
TEST(ControlBarOfferTest, TheSliderCountsWholeSecondsOfTheStore) {
  PlaybackSnapshot s = playing(Kind::LiveChannel);
  s.timeshift = {true, 12500, 95999, 83499};
  const ControlBarOffer o = controlBarOffer(s);
  EXPECT_EQ(o.storedSpanSeconds, 95);
  EXPECT_EQ(o.storedPositionSeconds, 83);
}

// Position and length are in seconds and read as hours:minutes.seconds, so 61 reads "0:01.01" and
// 3725 reads "1:02.05".
TEST(ControlBarOfferTest, TheClockOnceTheViewerHasReportedALength) {
  const struct {
    const char* what;
    Kind kind;
    qint64 position, length;
    std::optional<QString> elapsed, total;
    qint64 secondsLeft;
  } cases[] = {
      {"a title under way", Kind::OnDemand, 61, 3725, "0:01.01", "1:02.05", 3664},
      {"an advertisement counting down", Kind::Advertisement, 21, 30, "0:00.21", "0:00.30", 9},
      {"a position reported past the end", Kind::OnDemand, 31, 30, "0:00.31", "0:00.30", 0},
      {"a position no stream has", Kind::Advertisement, std::numeric_limits<qint64>::min(), 30, "0:00.00", "0:00.30",
       -1},
      // A new viewer, a reconnect, the gap before an advertisement's own length: the bar keeps its times.
      {"no length reported yet", Kind::OnDemand, 0, 0, std::nullopt, std::nullopt, -1},
      {"an advertisement before its length", Kind::Advertisement, 0, 0, std::nullopt, std::nullopt, -1},
  };
  // secondsLeft is the length minus the position: 3725 - 61 = 3664 and 30 - 21 = 9. It stays at 0
  // when the position runs past the end. It is -1 for a position of the lowest qint64, or when no
  // length has been reported, and in that last case no times are offered at all.
  for (const auto& c : cases) {
    PlaybackSnapshot s = playing(c.kind);
    s.positionSeconds = c.position;
    s.lengthSeconds = c.length;
    const ControlBarOffer o = controlBarOffer(s);
    EXPECT_EQ(o.elapsed, c.elapsed) << c.what;
    EXPECT_EQ(o.total, c.total) << c.what;
    EXPECT_EQ(o.secondsLeft, c.secondsLeft) << c.what;
  }
}
