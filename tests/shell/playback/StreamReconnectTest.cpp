// A programme whose stream breaks comes back by itself: after growing pauses, at its position,
// with a note on the picture meanwhile; stop, pause and other choices cancel it; a stream that
// stays away ends in the stop sequence with a message.
#include "shell/playback/StreamReconnect.h"

#include <gtest/gtest.h>

#include "tests/shell/playback/support/PlaybackRig.h"
#include "winmsg/Messages.h"

using winmsg::WM_VIEWER_ACTIVE;
using winmsg::WM_VIEWER_POSITION;
using winmsg::WM_VIEWER_STREAM_ENDED;

namespace {

// A playback rig whose options carry the reconnect schedule under test, with the quick one as the
// default.
struct ReconnectRig : PlaybackRig {
  explicit ReconnectRig(StreamReconnect::Schedule s = quick()) : PlaybackRig(withSchedule(s)) {}
  static StreamPlayback::Options withSchedule(StreamReconnect::Schedule s) {
    StreamPlayback::Options o;
    o.reconnect = std::move(s);
    return o;
  }
  // Pauses of 10, 20 and 40 ms, then one every 50 ms, keep the tests fast. Give-up and stable
  // periods of 60 s stay out of the way unless a test lowers them.
  static StreamReconnect::Schedule quick() {
    StreamReconnect::Schedule s;
    s.pausesMs = {10, 20, 40};
    s.thenEveryMs = 50;
    s.giveUpAfterMs = 60000;
    s.stableAfterMs = 60000;
    return s;
  }
  // A programme of this type playing and opened, at this position.
  void playing(const QString& type, qint64 position = 0) {
    // The guide is hidden first, so a test can tell whether the stop sequence brought it back.
    guide.visible = false;
    play(type);
    // The programme counts as opened only after this notice; one that never opened is not
    // reconnected.
    notify(WM_VIEWER_ACTIVE, 1);
    // A zero position is not sent, so a restart of that programme carries no position argument.
    if (position) notify(WM_VIEWER_POSITION, position);
  }
  // Each viewer launch adds one start: the first play is start 1 and each reconnect attempt adds
  // another. This waits up to 10 s for the count to reach n.
  bool startsReach(size_t n) {
    return kelvotest::waitUntil([&] { return process.starts.size() >= n; }, 10000);
  }
  StreamReconnect& reconnect = floor.reconnect;
};

}  // namespace

// A live channel restarts with three arguments. A title at 42 s restarts with four, the last being
// "42".
TEST(StreamReconnectTest, ABrokenStreamIsStartedAgainWhereItWasAndTheNoteGoesWhenItOpens) {
  const struct {
    const char* type;
    qint64 position;
    int arguments;      // the restart's command line: 3 without a position, 4 with one
    const char* start;  // its position argument
  } cases[] = {{"iptv", 0, 3, ""}, {"vod", 42, 4, "42"}};
  for (const auto& c : cases) {
    ReconnectRig r;
    r.playing(c.type, c.position);
    r.notify(WM_VIEWER_STREAM_ENDED, 0);
    EXPECT_EQ(r.window.note, QString::fromUtf8(StreamReconnect::kNote)) << c.type;
    // While the stream is broken the player still reports Playing, and only the note shows the
    // break.
    EXPECT_EQ(r.viewer.PlayerCurrentStatus(), h264Player::Status::Playing) << c.type;
    EXPECT_FALSE(r.guide.visible) << c.type;  // no stop sequence
    ASSERT_TRUE(r.startsReach(2)) << c.type;
    EXPECT_EQ(r.lastUrl(), "rvs://h/title") << c.type;
    EXPECT_EQ(r.process.lastArguments().size(), c.arguments) << c.type;
    EXPECT_EQ(r.lastStart(), QString::fromLatin1(c.start)) << c.type;
    // The attempt stays in progress until the restarted viewer reports it is active; only then do
    // the state and the note clear.
    EXPECT_EQ(r.reconnect.state(), StreamReconnect::State::Attempting);
    r.notify(WM_VIEWER_ACTIVE, 1);
    EXPECT_EQ(r.reconnect.state(), StreamReconnect::State::Idle);
    EXPECT_TRUE(r.window.note.isEmpty()) << c.type;
    kelvotest::pump(100);
    EXPECT_EQ(r.process.starts.size(), 2u) << c.type;  // nothing more once it is back
  }
}

// Three restarts after breaks (two stream-end notices and one lost viewer) count as three
// attempts. Every one of them starts again at 42.
TEST(StreamReconnectTest, FailedAttemptsKeepThePositionAndTheLostViewerCountsAsABreak) {
  ReconnectRig r;
  r.playing("vod", 42);
  r.notify(WM_VIEWER_STREAM_ENDED, 0);
  ASSERT_TRUE(r.startsReach(2));
  r.notify(WM_VIEWER_STREAM_ENDED, 0);  // the server is still away
  ASSERT_TRUE(r.startsReach(3));
  emit r.viewer.viewerLost("The viewer stopped unexpectedly.");  // a viewer that died counts the same
  ASSERT_TRUE(r.startsReach(4));
  EXPECT_EQ(r.lastStart(), "42");
  EXPECT_EQ(r.reconnect.attempts(), 3);
  EXPECT_TRUE(r.messages.boxes.isEmpty());
  EXPECT_FALSE(r.guide.visible);
}

// A single 200 ms pause keeps the reconnect Waiting while the action runs. Stop and pause leave
// only the first start. Another choice adds its own start and nothing from the reconnect.
TEST(StreamReconnectTest, StopPauseOrAnotherChoiceCancelsIt) {
  const struct {
    const char* name;
    std::function<void(ReconnectRig&)> act;
    size_t starts;  // starts in all afterwards
  } cases[] = {
      {"stop", [](ReconnectRig& r) { r.core.stop(); }, 1},
      {"pause", [](ReconnectRig& r) { r.core.pause(); }, 1},
      {"another choice", [](ReconnectRig& r) { r.viewer.loadContent("rvs://h/other"); }, 2},
  };
  for (const auto& c : cases) {
    StreamReconnect::Schedule slow = ReconnectRig::quick();
    slow.pausesMs = {200};
    ReconnectRig r(slow);
    r.playing("iptv");
    r.notify(WM_VIEWER_STREAM_ENDED, 0);
    ASSERT_EQ(r.reconnect.state(), StreamReconnect::State::Waiting) << c.name;
    c.act(r);
    EXPECT_EQ(r.reconnect.state(), StreamReconnect::State::Idle) << c.name;
    EXPECT_TRUE(r.window.note.isEmpty()) << c.name;
    kelvotest::pump(400);
    EXPECT_EQ(r.process.starts.size(), c.starts) << c.name;
  }
}

// A break in a programme that never opened, or in an advertisement, takes the ordinary stop
// sequence: the player stops, the guide returns and no restart or desktop notice follows.
TEST(StreamReconnectTest, WhatNeverPlayedOrIsAnAdvertisementEndsAsBefore) {
  const struct {
    const char* name;
    bool opened;
    bool advertisement;
  } cases[] = {{"never opened", false, false}, {"advertisement", true, true}};
  for (const auto& c : cases) {
    ReconnectRig r;
    r.guide.visible = false;
    r.play("iptv");
    if (c.opened) r.notify(WM_VIEWER_ACTIVE, 1);
    // The advertisement flag is set after play, just before the break it is meant to affect.
    r.state.ad_playing = c.advertisement;
    r.notify(WM_VIEWER_STREAM_ENDED, 0);
    EXPECT_EQ(r.viewer.PlayerCurrentStatus(), h264Player::Status::Stopped) << c.name;
    EXPECT_TRUE(r.guide.visible) << c.name;
    EXPECT_TRUE(r.window.note.isEmpty()) << c.name;
    kelvotest::pump(100);
    EXPECT_EQ(r.process.starts.size(), 1u) << c.name;
    EXPECT_TRUE(r.desktop.notices.empty()) << c.name << ": the provider was not lost during playback";
  }
}

// A give-up period of 150 ms ends the round after a few failed attempts.
TEST(StreamReconnectTest, AStreamThatStaysAwayEndsInTheStopSequenceWithAMessage) {
  StreamReconnect::Schedule s = ReconnectRig::quick();
  s.giveUpAfterMs = 150;
  ReconnectRig r(s);
  r.playing("iptv");
  r.notify(WM_VIEWER_STREAM_ENDED, 0);
  // Every attempt fails at once until the round runs out.
  ASSERT_TRUE(kelvotest::waitUntil([&] {
    // Each attempt in progress is failed at once by another stream-end notice, so the round can
    // only end by giving up.
    if (r.reconnect.state() == StreamReconnect::State::Attempting) r.notify(WM_VIEWER_STREAM_ENDED, 0);
    return r.viewer.PlayerCurrentStatus() == h264Player::Status::Stopped;
  }, 10000));
  EXPECT_GE(r.reconnect.attempts(), 2);
  EXPECT_TRUE(r.guide.visible);
  EXPECT_TRUE(r.window.note.isEmpty());
  ASSERT_EQ(r.messages.boxes.size(), 1);
  EXPECT_EQ(r.messages.boxes.at(0), "The stream did not come back. Please choose the title again in the guide.");
  // The subscriber may be looking elsewhere: the desktop says it too, naming what stopped.
  ASSERT_EQ(r.desktop.notices.size(), 1u);
  EXPECT_EQ(r.desktop.notices[0].event, DesktopNotifier::Event::ProviderUnreachable);
  EXPECT_EQ(r.desktop.notices[0].body, "Title stopped: its stream did not come back. Choose it again in the guide.");
}

// With a 60 s stable period, a break just after the stream came back continues the round, giving 2
// attempts. With 0 the stream already counts as stable, so the next break starts a new round at 1
// attempt.
TEST(StreamReconnectTest, ABreakSoonAfterComingBackContinuesTheRoundALaterOneStartsAfresh) {
  const struct {
    int stableAfterMs;
    int attemptsAfterSecondBreak;
  } cases[] = {{60000, 2}, {0, 1}};
  for (const auto& c : cases) {
    StreamReconnect::Schedule s = ReconnectRig::quick();
    s.stableAfterMs = c.stableAfterMs;
    ReconnectRig r(s);
    r.playing("iptv");
    r.notify(WM_VIEWER_STREAM_ENDED, 0);
    ASSERT_TRUE(r.startsReach(2));
    r.notify(WM_VIEWER_ACTIVE, 1);
    r.notify(WM_VIEWER_STREAM_ENDED, 0);
    ASSERT_TRUE(r.startsReach(3));
    EXPECT_EQ(r.reconnect.attempts(), c.attemptsAfterSecondBreak) << c.stableAfterMs;
  }
}
