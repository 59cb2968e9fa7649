// The control bar's buttons with their rules, the menu button's toggle and the picture area's keys.
#include "shell/guide/TransportControls.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <optional>
#include <utility>

#include "shell/guide/ChannelZapper.h"
#include "shell/guide/VolumeControl.h"
#include "shell/guide/VolumeSettings.h"
#include "shell/model/LocalPlayback.h"
#include "tests/shell/guide/support/TransportRig.h"
#include "winmsg/Messages.h"

namespace {

// A `TransportRig` whose viewer sends its commands to a real endpoint, so tests can read exactly
// which messages went out.
struct Playing : TransportRig {
  // A title of this length at this position, its viewer announced through a real endpoint.
  Playing(const char* type, qint64 duration, qint64 position) {
    play(type);
    viewerWindow = winmsg::Endpoint::create();
    // Without a controller handle the viewer would have nowhere to post commands, and `received()`
    // would always be empty.
    viewer.setController(viewerWindow->handle());
    viewer.setDuration(duration);
    viewer.setCurrentPosition(position);
  }
  // The commands the viewer received within a short wait.
  std::vector<quint64> received() {
    // Reads until a 100 ms read comes back empty, so each call takes at least 100 ms. It also
    // clears the queue, so the next call sees only later commands.
    std::vector<quint64> got;
    while (auto m = viewerWindow->read(100)) got.push_back(m->message);
    return got;
  }
  std::unique_ptr<winmsg::Endpoint> viewerWindow;
};

}  // namespace

// The rules these cases pin down are: fast forward is refused 15 s before the end; rewind is
// refused at 15 s but allowed at 20 s; and at position 0 both are refused, even with 1800 s left.
TEST(TransportControlsTest, TrickPlayButtonsKeepTheirMargins) {
  const struct {
    qint64 duration, position;
    bool forward, rewind;
  } cases[] = {
      {1800, 600, true, true},
      {1800, 1785, false, true},  // 15 s before the end: no fast forward
      {1800, 15, true, false},    // within the first 20 s: no rewind
      {1800, 0, false, false},    // position 0: neither
      {1800, 20, true, true},
  };
  for (const auto& c : cases) {
    Playing p("vod", c.duration, c.position);
    p.transport.fastForwardClicked();
    // An accepted trick-play click shows the play button. A refused one leaves the bar as it was.
    EXPECT_EQ(p.bar.playVisible(), c.forward) << c.position;
    // Resets the bar between the two clicks, so the rewind check does not read what fast forward
    // left behind.
    p.bar.showPause();
    p.transport.rewindClicked();
    EXPECT_EQ(p.bar.playVisible(), c.rewind) << c.position;
    std::vector<quint64> expected;
    if (c.forward) expected.push_back(winmsg::WM_VIEWER_FAST_FORWARD);
    if (c.rewind) expected.push_back(winmsg::WM_VIEWER_REWIND);
    EXPECT_EQ(p.received(), expected) << c.position;
  }
}

TEST(TransportControlsTest, PauseThenPlayRestoresTheBarAndResumesAtThePausedPosition) {
  Playing p("vod", 1800, 600);
  p.transport.pauseClicked();
  EXPECT_TRUE(p.bar.playVisible());
  EXPECT_EQ(p.viewer.PlayerCurrentStatus(), h264Player::Status::Paused);
  p.transport.playClicked();
  EXPECT_TRUE(p.bar.pauseVisible());
  // `lastStart` is the position given to the most recent start. It is 600 here because play after
  // pause starts from the paused place.
  EXPECT_EQ(p.lastStart(), "600");
}

TEST(TransportControlsTest, StopClearsTheTimesAndShowsTheGuideEvenWithNothingPlaying) {
  TransportRig r;
  r.guide.visible = false;
  r.bar.setTotalTime("0:30.00");
  r.transport.stopClicked();
  // The expected values are blanks of six and five spaces, not empty strings.
  EXPECT_EQ(r.bar.totalTime(), "      ");
  EXPECT_EQ(r.bar.currentTime(), "     ");
  EXPECT_TRUE(r.guide.visible);
}

// `endTitle` clears `holds`, so after a stop the local player no longer claims a title.
TEST(TransportControlsTest, ATitleOfTheLocalPlayerIsPausedPlayedAndStoppedByTheBarAndTheKeys) {
  struct FakeLocal : LocalPlayback {
    bool holdsTitle() const override { return holds; }
    void pauseTitle() override { calls << "pause"; }
    void resumeTitle() override { calls << "play"; }
    void endTitle() override {
      calls << "end";
      holds = false;
    }
    bool holds = true;
    QStringList calls;
  };
  const struct {
    const char* name;
    std::function<void(TransportControls&)> act;
    QString call;
    bool guideBack;
  } cases[] = {
      {"bar pause", [](TransportControls& t) { t.pauseClicked(); }, "pause", false},
      {"Space", [](TransportControls& t) { t.pictureKey(" ", false); }, "pause", false},
      {"bar play", [](TransportControls& t) { t.playClicked(); }, "play", false},
      {"p", [](TransportControls& t) { t.pictureKey("p", false); }, "play", false},
      {"bar stop", [](TransportControls& t) { t.stopClicked(); }, "end", true},
      {"S", [](TransportControls& t) { t.pictureKey("S", false); }, "end", true},
  };
  // Each case expects exactly one call on the local player and no viewer start: while the local
  // player holds a title, the bar and keys act on it instead of the viewer. Only ending the title
  // brings the guide back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TransportRig r;
    FakeLocal local;
    r.transport.setLocalPlayback(&local);
    r.guide.visible = false;
    c.act(r.transport);
    EXPECT_EQ(local.calls, QStringList{c.call});
    EXPECT_EQ(r.guide.visible, c.guideBack);
    EXPECT_TRUE(r.process.starts.empty()) << "the viewer was asked to play";
  }
}

TEST(TransportControlsTest, MenuButtonTogglesTheGuide) {
  const struct {
    const char* type;
    qint64 duration;
    bool adPlaying, bar, buttons;
  } cases[] = {
      {"vod", 1800, false, true, true},
      {"vod", 1800, true, true, false},   // advertisements never get transport buttons
      {"iptv", 1800, false, true, false},  // nor do channels
      {"iptv", -1, false, true, false},    // nothing with a length plays: the bar stays as the play left it
  };
  for (const auto& c : cases) {
    Playing p(c.type, c.duration, 0);
    // `ad_playing` is set after `play`, so `menuClicked` must read it at click time.
    p.state.ad_playing = c.adPlaying;
    p.guide.visible = false;
    p.transport.menuClicked();
    EXPECT_TRUE(p.guide.visible);
    // The bar shows in every case; only a title that is not an advertisement gets buttons.
    EXPECT_EQ(p.bar.barVisible(), c.bar) << c.type << c.adPlaying;
    EXPECT_EQ(p.bar.buttonsVisible(), c.buttons) << c.type << c.adPlaying;
    // A second click hides the guide and leaves the bar alone.
    p.transport.menuClicked();
    EXPECT_FALSE(p.guide.visible);
    EXPECT_EQ(p.bar.barVisible(), c.bar);
  }
}

// Per the table, `f` and `F` fast-forward and `r` rewinds. `p` sends play even while already
// playing. Space pauses a title without sending the viewer anything. `S` and `I` both stop and
// bring the guide back.
TEST(TransportControlsTest, PictureKeys) {
  const struct {
    const char* key;
    h264Player::Status status;
    std::vector<quint64> commands;
    bool guide;
  } cases[] = {
      {"f", h264Player::Status::Playing, {winmsg::WM_VIEWER_FAST_FORWARD}, false},
      {"F", h264Player::Status::Playing, {winmsg::WM_VIEWER_FAST_FORWARD}, false},
      {"r", h264Player::Status::Playing, {winmsg::WM_VIEWER_REWIND}, false},
      {"p", h264Player::Status::Playing, {winmsg::WM_VIEWER_PLAY}, false},
      {" ", h264Player::Status::Paused, {}, false},
      {"S", h264Player::Status::Stopped, {}, true},
      {"I", h264Player::Status::Stopped, {}, true},
      {"s", h264Player::Status::Playing, {}, false},  // only the capital stops
      {"x", h264Player::Status::Playing, {}, false},
  };
  for (const auto& c : cases) {
    Playing p("vod", 1800, 600);
    p.guide.visible = false;
    p.transport.pictureKey(c.key, false);
    EXPECT_EQ(p.viewer.PlayerCurrentStatus(), c.status) << c.key;
    EXPECT_EQ(p.received(), c.commands) << c.key;
    EXPECT_EQ(p.guide.visible, c.guide) << c.key;
  }
  Playing p("vod", 1800, 600);
  p.viewer.fullScreen();
  EXPECT_TRUE(p.viewer.isFullScreen());
  // A call with empty text and the second argument true is expected to leave full screen. A double
  // click on the picture enters full screen again.
  p.transport.pictureKey({}, true);
  EXPECT_FALSE(p.viewer.isFullScreen());
  p.transport.pictureDoubleClicked();
  EXPECT_TRUE(p.viewer.isFullScreen());
}

// In the channel list a, b, c, tuned from a: Down and PageDown tune b, Up and PageUp tune c, and
// Left does nothing. Typing `2` then Enter tunes b and sends one channel-digit command per key.
// Plus and minus move the level by 5 from 50. `m` sends a volume command but keeps the level. `=`
// acts as plus.
TEST(TransportControlsTest, ChannelAndSoundKeysOfThePictureArea) {
  auto channel = [](const char* id) {
    MediaInfo m;
    m.iptvID = QString::fromLatin1(id);
    m.streamtype = "iptv";
    return m;
  };
  const struct {
    const char* type;  // what plays
    const char* text;  // typed keys, one character each ("" for none)
    int code;          // a key without text, or 0
    QStringList tuned;
    std::vector<quint64> commands;
    int level;
  } cases[] = {
      {"iptv", "", Qt::Key_PageDown, {"b"}, {}, 50},
      {"iptv", "", Qt::Key_Down, {"b"}, {}, 50},
      {"iptv", "", Qt::Key_PageUp, {"c"}, {}, 50},
      {"iptv", "", Qt::Key_Up, {"c"}, {}, 50},
      {"iptv", "", Qt::Key_Left, {}, {}, 50},
      {"iptv", "2\r", 0, {"b"}, {winmsg::WM_VIEWER_CHANNEL_DIGITS, winmsg::WM_VIEWER_CHANNEL_DIGITS}, 50},
      {"iptv", "\r", 0, {}, {}, 50},  // Enter with no number typed
      {"iptv", "i", 0, {}, {winmsg::WM_VIEWER_STATISTICS}, 50},
      {"iptv", "+", 0, {}, {winmsg::WM_VIEWER_VOLUME}, 55},
      {"iptv", "-", 0, {}, {winmsg::WM_VIEWER_VOLUME}, 45},
      {"iptv", "m", 0, {}, {winmsg::WM_VIEWER_VOLUME}, 50},
      // A title is no channel: the channel keys do nothing, the others work as ever.
      {"vod", "", Qt::Key_PageDown, {}, {}, 50},
      {"vod", "2\r", 0, {}, {}, 50},
      {"vod", "=", 0, {}, {winmsg::WM_VIEWER_VOLUME}, 55},
  };
  for (const auto& c : cases) {
    // Every case uses duration -1. The playing item is always channel a, but its stream type is
    // then overwritten, so the `vod` cases carry a channel id on a title.
    Playing p(c.type, -1, 0);
    p.state.playing = channel("a");
    p.state.playing.streamtype = c.type;
    QTemporaryDir dir;
    VolumeSettings settings(dir.filePath("player.ini"));
    settings.setLevel(50);
    // The level and mute go to the viewer through the core; the null pointer means no local player
    // takes part.
    VolumeControl volume(
        settings, [&](int level, bool muted, bool show) { p.core.setSound(level, muted, show); }, nullptr);
    QStringList tuned;
    ChannelZapper zapper({[&] { return p.core.snapshot().liveChannel; }, [&] { return p.core.snapshot().programme; },
                          [&](const MediaInfo& item) { tuned << item.iptvID; },
                          [&](int number, int digits) { p.core.showChannelDigits(number, digits); }});
    zapper.setChannels(ChannelList::fromItems({channel("a"), channel("b"), channel("c")}));
    p.transport.setZapper(&zapper);
    p.transport.setVolume(&volume);
    p.received();  // what the volume control's start applied

    // Each character of the text is sent as a separate key press.
    for (const char* k = c.text; *k; ++k) p.transport.pictureKey(QString(QLatin1Char(*k)), false);
    if (c.code) p.transport.pictureKeyCode(c.code);
    const std::string what = std::string(c.type) + " '" + c.text + "' " + std::to_string(c.code);
    EXPECT_EQ(tuned, c.tuned) << what;
    EXPECT_EQ(p.received(), c.commands) << what;
    EXPECT_EQ(volume.level(), c.level) << what;
    // None of these keys may change the play status.
    EXPECT_EQ(p.viewer.PlayerCurrentStatus(), h264Player::Status::Playing) << what;
  }
}

namespace {

// A live channel whose viewer said it keeps the channel in its timeshift store.
struct Timeshifted : Playing {
  // The two posts say the picture is 12 000 ms behind live in a 60 000 ms store, at stored
  // position 48 000 ms. The bar is expected to show "-0:12", 60 and 48. The posts are handled
  // asynchronously, so the constructor waits for the second one to land.
  Timeshifted() : Playing("iptv", -1, 0) {
    winmsg::post(viewer.notificationHandle(), winmsg::WM_VIEWER_TIMESHIFT, 12000, 60000);
    winmsg::post(viewer.notificationHandle(), winmsg::WM_VIEWER_TIMESHIFT_CLOCK, 3600000, 48000);
    kelvotest::waitUntil([&] { return viewer.storedPositionMs() == 48000; }, 5000);
  }
  // The next command the viewer received: message and wParam.
  std::optional<std::pair<quint64, qint64>> next() {
    // Waits up to 500 ms and returns the message with its `wParam`, or nothing if none came.
    if (auto m = viewerWindow->read(500)) return std::make_pair(quint64(m->message), qint64(m->wParam));
    return std::nullopt;
  }
};

}  // namespace

TEST(TransportControlsTest, ALiveChannelKeptForTimeshiftPausesInItsViewerStepsAndGoesBackToLive) {
  Timeshifted p;
  ASSERT_TRUE(p.viewer.timeshiftAvailable());
  EXPECT_TRUE(p.bar.buttonsVisible()) << "pause, play on and winding for the channel";
  EXPECT_TRUE(p.bar.timeshiftVisible());
  EXPECT_EQ(p.bar.behindLive(), "-0:12");
  EXPECT_EQ(p.bar.storedSpanSeconds(), 60);
  EXPECT_EQ(p.bar.storedPositionSeconds(), 48);
  EXPECT_FALSE(p.bar.atLive());
  // These counts let the checks below prove that nothing in the timeshift handling starts or stops
  // a viewer.
  const std::size_t starts = p.process.starts.size();
  const int stops = p.process.stops;

  EXPECT_TRUE(p.transport.pictureKey(" ", false));
  EXPECT_EQ(p.viewer.PlayerCurrentStatus(), h264Player::Status::Paused);
  // With a store, pause is a command to the running viewer with `wParam` 0, where a channel
  // without a store would end its viewer.
  EXPECT_EQ(p.next(), std::make_pair(quint64(winmsg::WM_VIEWER_PAUSE), qint64(0)));
  EXPECT_EQ(p.process.stops, stops) << "the viewer keeps running";
  EXPECT_TRUE(p.transport.pictureKey("p", false));
  EXPECT_EQ(p.viewer.PlayerCurrentStatus(), h264Player::Status::Playing);
  EXPECT_EQ(p.next(), std::make_pair(quint64(winmsg::WM_VIEWER_PLAY), qint64(0)));

  const struct {
    int key;
    quint64 message;
    qint64 wParam;
  } keys[] = {{Qt::Key_Left, winmsg::WM_VIEWER_TIMESHIFT_STEP, -10},
              {Qt::Key_Right, winmsg::WM_VIEWER_TIMESHIFT_STEP, 10},
              {Qt::Key_End, winmsg::WM_VIEWER_LIVE, 0}};
  for (const auto& k : keys) {
    EXPECT_TRUE(p.transport.pictureKeyCode(k.key)) << k.key;
    EXPECT_EQ(p.next(), std::make_pair(k.message, k.wParam)) << k.key;
  }
  // The bar's slider: a place of the stored span becomes a step from the picture's place.
  p.transport.timeshiftPositionChosen(18);
  // No new clock has been posted since the steps, so the stored position is still 48. Choosing 18
  // therefore gives a step of 18 − 48 = −30.
  EXPECT_EQ(p.next(), std::make_pair(quint64(winmsg::WM_VIEWER_TIMESHIFT_STEP), qint64(-30)));
  p.transport.rewindClicked();
  EXPECT_EQ(p.next(), std::make_pair(quint64(winmsg::WM_VIEWER_REWIND), qint64(0)));
  EXPECT_EQ(p.process.starts.size(), starts) << "nothing of it starts a viewer";
  EXPECT_EQ(p.process.stops, stops);
  // Empties the queue; each pass waits up to 500 ms, so the loop ends half a second after the last
  // command.
  while (p.next()) {
  }

  // Stop ends the viewer and its store; the bar forgets it.
  p.transport.stopClicked();
  EXPECT_FALSE(p.viewer.timeshiftAvailable());
  EXPECT_FALSE(p.bar.timeshiftVisible());
}

// A title paused at 600 s and stopped, then a channel paused over its store: what starts next
// starts at its beginning, not at the title's old position.
TEST(TransportControlsTest, AChannelPausedOverItsStoreLeavesNoOldPositionForTheNextStart) {
  Playing p("vod", 1800, 600);
  p.transport.pauseClicked();
  // The pause above left a position of 600 behind. The title is stopped directly on the viewer,
  // not through the bar.
  p.viewer.stopPlaying();
  p.play("iptv");
  // After `play`, the controller and duration are set again, as the `Playing` constructor does for
  // the first title.
  p.viewer.setController(p.viewerWindow->handle());
  p.viewer.setDuration(-1);
  // A store of 60 000 ms with the picture at live.
  winmsg::post(p.viewer.notificationHandle(), winmsg::WM_VIEWER_TIMESHIFT, 0, 60000);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return p.viewer.timeshiftAvailable(); }, 5000));
  p.transport.pauseClicked();
  ASSERT_EQ(p.viewer.PlayerCurrentStatus(), h264Player::Status::Paused);
  const std::size_t starts = p.process.starts.size();
  // Starting new content while paused over the store must give no start position, neither the
  // title's 600 nor one from the channel.
  p.viewer.loadContent("rvs://h/other");
  EXPECT_EQ(p.process.starts.size(), starts + 1);
  EXPECT_EQ(p.lastStart(), "") << "no position";
  EXPECT_FALSE(p.viewer.timeshiftAvailable()) << "the new viewer has not said so yet";
}

TEST(TransportControlsTest, ALiveChannelWithoutTheStoreEndsItsViewerOnPauseAndIgnoresTheArrowKeys) {
  Playing p("iptv", -1, 0);
  // Without timeshift messages, the arrow keys and End are not handled, and the call reports
  // false.
  EXPECT_FALSE(p.transport.pictureKeyCode(Qt::Key_Left));
  EXPECT_FALSE(p.transport.pictureKeyCode(Qt::Key_End));
  const int stops = p.process.stops;
  p.transport.pictureKey(" ", false);
  EXPECT_EQ(p.process.stops, stops + 1) << "pause ends the viewer, as it always did";
  // The pause ended the viewer process and sent it no command.
  EXPECT_TRUE(p.received().empty());
}
