// The playback published and the screen saver held off while it plays, over a private bus.
#include "shell/desktop/DesktopIntegration.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "tests/shell/desktop/support/BusCalls.h"
#include "tests/shell/desktop/support/CapturedLog.h"
#include "tests/shell/desktop/support/FakeDesktopPlayback.h"
#include "tests/shell/desktop/support/FakeScreenSaver.h"
#include "tests/shell/desktop/support/PrivateSessionBus.h"
#include "tests/shell/session/QtTestSupport.h"

using State = DesktopPlayback::State;

// Each test gets its own private bus, with the player and the fake screen saver on separate
// connections, so the screen saver receives the player's Inhibit and UnInhibit calls through the
// bus the way a desktop service would.
class DesktopIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    ASSERT_TRUE(bus_.ok()) << bus_.error().toStdString();
    app_ = bus_.connect("player");
    saver_ = std::make_unique<FakeScreenSaver>(bus_.connect("screensaver"));
    ASSERT_TRUE(saver_->publish());
    // The fake screen saver is published before the integration is built, so its name is already
    // on the bus when the integration starts following the playback.
    desktop_ = std::make_unique<DesktopIntegration>(&playback_, app_);
  }

  // Waits out a pending Inhibit, then until every call sent so far has reached the screen saver.
  void settle() {
    // While an Inhibit is Requesting its reply is still out, and a sync call sent now could
    // overtake the integration's next call. Once the request is settled, the sync call's answer on
    // the same connection means every earlier call to the screen saver has been handled.
    ASSERT_TRUE(kelvotest::waitUntil(
        [&] { return desktop_->screenSaver().state() != ScreenSaverInhibitor::State::Requesting; }));
    kelvotest::callAndWait(app_, FakeScreenSaver::syncCall());
  }

  // Cookies in the order the Inhibit calls arrived. It is read afresh each time, so it always
  // reflects what has been recorded so far.
  std::vector<uint> cookies() const {
    std::vector<uint> c;
    for (const auto& i : saver_->inhibits) c.push_back(i.cookie);
    return c;
  }

  kelvotest::PrivateSessionBus bus_;
  // A QDBusConnection cannot be built without a name; SetUp assigns the real one.
  QDBusConnection app_{QString()};
  std::unique_ptr<FakeScreenSaver> saver_;
  FakeDesktopPlayback playback_;
  // Declared after playback_, so it is destroyed first and never outlives the playback it was
  // given.
  std::unique_ptr<DesktopIntegration> desktop_;
};

TEST_F(DesktopIntegrationTest, TheScreenSaverIsHeldOffExactlyWhilePlaying) {
  using Step = std::function<void(FakeDesktopPlayback&)>;
  const Step play = [](FakeDesktopPlayback& p) { p.load("Channel 7", 0); };
  const Step pause = [](FakeDesktopPlayback& p) { p.setState(State::Paused); };
  const Step stop = [](FakeDesktopPlayback& p) { p.setState(State::Stopped); };
  const Step resume = [](FakeDesktopPlayback& p) { p.setState(State::Playing); };
  const Step unload = [](FakeDesktopPlayback& p) { p.load("", 0, State::Idle); };
  const Step nextChannel = [](FakeDesktopPlayback& p) { p.load("Channel 8", 0); };
  const Step louder = [](FakeDesktopPlayback& p) { p.offerVolume(0.9); };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t inhibits;
    // Indices into the cookies handed out, in the order they are to come back.
    std::vector<size_t> givenBack;
  };
  // For example, "play, pause, resume, stop" takes two holds and gives back cookie 0 then cookie
  // 1. "paused, stopped" starts unloaded and never holds. Changing channel or volume while playing
  // keeps the single hold.
  const std::vector<Case> cases = {
      {"play, pause", {play, pause}, 1, {0}},
      {"play, stop", {play, stop}, 1, {0}},
      {"play, next channel, volume", {play, nextChannel, louder}, 1, {}},
      {"play, pause, resume, stop", {play, pause, resume, stop}, 2, {0, 1}},
      {"paused, stopped", {pause, stop}, 0, {}},
      {"play, unload", {play, unload}, 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Unloading first releases any hold left by the previous case, so clearing the records below
    // starts each case from nothing held.
    unload(playback_);
    settle();
    saver_->inhibits.clear();
    saver_->uninhibits.clear();
    for (const Step& step : c.steps) {
      step(playback_);
      settle();
    }
    EXPECT_EQ(saver_->inhibits.size(), c.inhibits);
    std::vector<uint> expected;
    // An index past the cookies handed out becomes 0. A missing Inhibit then fails the comparison
    // instead of reading out of range.
    for (size_t i : c.givenBack) expected.push_back(i < cookies().size() ? cookies()[i] : 0);
    EXPECT_EQ(saver_->uninhibits, expected);
  }
}

TEST_F(DesktopIntegrationTest, AMediaKeyPauseGivesTheScreenBack) {
  // The media-keys client below can only reach the service once it owns its well-known name.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return desktop_->mpris().busName() == MprisService::kServiceName; }));
  playback_.load("Channel 7", 0);
  settle();
  ASSERT_EQ(saver_->inhibits.size(), 1u);

  // A connection of its own, so the PlayPause arrives from another client, as a media-key daemon's
  // would.
  QDBusConnection keys = bus_.connect("media-keys");
  kelvotest::callMethod(keys, MprisService::kServiceName, MprisService::kObjectPath, MprisService::kPlayerInterface,
                        "PlayPause");
  // The call reaches the fake playback asynchronously, so the pause is awaited before settling the
  // screen saver calls it causes.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return playback_.state() == State::Paused; }));
  settle();
  EXPECT_EQ(saver_->uninhibits, std::vector<uint>{saver_->inhibits[0].cookie});
}

TEST_F(DesktopIntegrationTest, ExitGivesTheScreenBack) {
  playback_.load("Channel 7", 0);
  settle();
  ASSERT_EQ(saver_->inhibits.size(), 1u);
  // settle() cannot be used from here on because it reads desktop_. Only the sync call is needed,
  // since the destructor's UnInhibit goes out on the same connection.
  desktop_.reset();
  kelvotest::callAndWait(app_, FakeScreenSaver::syncCall());
  EXPECT_EQ(saver_->uninhibits, std::vector<uint>{saver_->inhibits[0].cookie});
}

// The connection to a socket path that does not exist never connects. Across the MPRIS service,
// the screen saver and the state changes, exactly one "desktop:" line is logged; on failure the
// whole captured log is printed.
TEST(DesktopIntegrationWithoutBus, SaysSoOnceAndFollowsPlaybackQuietly) {
  kelvotest::coreApp();
  kelvotest::CapturedLog log;
  QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/kelvo-bus", "kelvotest-nobus-desktop");
  FakeDesktopPlayback playback;
  {
    // The inner scope ends the integration before the log is counted, so anything its teardown
    // logs is counted too.
    DesktopIntegration desktop(&playback, none);
    playback.load("Channel 7", 0);
    playback.setState(State::Paused);
    kelvotest::pump(100);
    EXPECT_FALSE(desktop.mpris().isPublished());
    EXPECT_EQ(desktop.screenSaver().state(), ScreenSaverInhibitor::State::Released);
  }
  EXPECT_EQ(log.startingWith("desktop:").size(), 1) << log.startingWith("").join('\n').toStdString();
  // Removing the named connection lets a later test reuse the name.
  QDBusConnection::disconnectFromBus("kelvotest-nobus-desktop");
}
