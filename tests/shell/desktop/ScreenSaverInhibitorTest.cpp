// The screen saver inhibition against a fake screen saver on a private bus, and without one.
#include "shell/desktop/ScreenSaverInhibitor.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/shell/desktop/support/BusCalls.h"
#include "tests/shell/desktop/support/CapturedLog.h"
#include "tests/shell/desktop/support/FakeScreenSaver.h"
#include "tests/shell/desktop/support/PrivateSessionBus.h"
#include "tests/shell/session/QtTestSupport.h"

using State = ScreenSaverInhibitor::State;

// Each test gets its own private bus and a player connection from SetUp; the fake screen saver
// joins only when startScreenSaver is called, so a test can also run with no screen saver on the
// bus.
class ScreenSaverInhibitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called first, before any bus connection is made.
    kelvotest::coreApp();
    // Stops the test when no private bus could be started, and prints the reason.
    ASSERT_TRUE(bus_.ok()) << bus_.error().toStdString();
    app_ = bus_.connect("player");
    ASSERT_TRUE(app_.isConnected());
  }

  void startScreenSaver() {
    // The fake gets a connection of its own, so it answers under a different bus name than the
    // player; publish fails if the screen saver's name cannot be taken.
    saver_ = std::make_unique<FakeScreenSaver>(bus_.connect("screensaver"));
    ASSERT_TRUE(saver_->publish());
  }

  // Every call the player's connection has sent so far has reached the screen saver.
  void settle() { kelvotest::callAndWait(app_, FakeScreenSaver::syncCall()); }

  kelvotest::PrivateSessionBus bus_;
  QDBusConnection app_{QString()};
  std::unique_ptr<FakeScreenSaver> saver_;
};

TEST_F(ScreenSaverInhibitorTest, HoldsOneCookieAndGivesTheSameOneBack) {
  startScreenSaver();
  ScreenSaverInhibitor inhibitor(app_);
  inhibitor.setInhibited(true);
  // The state moves to Requesting at once, before the bus has answered.
  EXPECT_EQ(inhibitor.state(), State::Requesting);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return inhibitor.state() == State::Inhibited; }));
  // A second wish while already Inhibited must send nothing; settle lets any stray Inhibit arrive
  // before the count of one is checked.
  inhibitor.setInhibited(true);
  settle();
  ASSERT_EQ(saver_->inhibits.size(), 1u);
  EXPECT_EQ(saver_->inhibits[0].application, "Kelvo Player");
  EXPECT_FALSE(saver_->inhibits[0].reason.isEmpty());

  inhibitor.setInhibited(false);
  // Released without waiting on the bus; the UnInhibit then carries the one cookie that was handed
  // out.
  EXPECT_EQ(inhibitor.state(), State::Released);
  settle();
  EXPECT_EQ(saver_->uninhibits, std::vector<uint>{saver_->inhibits[0].cookie});
}

// The subscriber pauses before the screen saver has answered: the cookie that comes is given straight back.
TEST_F(ScreenSaverInhibitorTest, ACookieThatArrivesAfterTheWishWentIsGivenBack) {
  startScreenSaver();
  saver_->holdAnswers(true);
  ScreenSaverInhibitor inhibitor(app_);
  inhibitor.setInhibited(true);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return saver_->inhibits.size() == 1; }));
  inhibitor.setInhibited(false);
  // A renewed wish while the first request is still out sends no second Inhibit, as the count of
  // one below checks.
  inhibitor.setInhibited(true);
  inhibitor.setInhibited(false);
  saver_->answerHeld();
  ASSERT_TRUE(kelvotest::waitUntil([&] { return inhibitor.state() == State::Released; }));
  settle();
  EXPECT_EQ(saver_->inhibits.size(), 1u);
  EXPECT_EQ(saver_->uninhibits, std::vector<uint>{saver_->inhibits[0].cookie});
}

TEST_F(ScreenSaverInhibitorTest, GoingAwayGivesTheCookieBackHeldOrStillOnItsWay) {
  startScreenSaver();
  // Both rounds share one screen saver, so its records are cleared each round; in the second round
  // the Inhibit answer is held until after the inhibitor is gone.
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "held" : "on its way");
    saver_->inhibits.clear();
    saver_->uninhibits.clear();
    saver_->holdAnswers(!answered);
    auto inhibitor = std::make_unique<ScreenSaverInhibitor>(app_);
    inhibitor->setInhibited(true);
    ASSERT_TRUE(kelvotest::waitUntil([&] { return saver_->inhibits.size() == 1; }));
    if (answered) {
      ASSERT_TRUE(kelvotest::waitUntil([&] { return inhibitor->state() == State::Inhibited; }));
    }
    // Destroyed while holding the cookie, or before the cookie arrived; in the first round
    // answerHeld sends nothing because nothing was held.
    inhibitor.reset();
    saver_->answerHeld();
    ASSERT_TRUE(kelvotest::waitUntil([&] { return saver_->uninhibits.size() == 1; }));
    EXPECT_EQ(saver_->uninhibits[0], saver_->inhibits[0].cookie);
  }
}

TEST_F(ScreenSaverInhibitorTest, WithoutAScreenSaverNothingHappensAndOneLineIsLogged) {
  // Captures log lines from here on; no screen saver is published, so every Inhibit fails.
  kelvotest::CapturedLog log;
  ScreenSaverInhibitor inhibitor(app_);
  for (int round = 0; round < 3; ++round) {
    inhibitor.setInhibited(true);
    ASSERT_TRUE(kelvotest::waitUntil([&] { return inhibitor.state() == State::Released; }));
    inhibitor.setInhibited(false);
  }
  // Three failed rounds must give a single line starting with "desktop:"; otherwise every captured
  // line is printed.
  EXPECT_EQ(log.startingWith("desktop:").size(), 1) << log.startingWith("").join('\n').toStdString();

  // A screen saver that comes later is reached at the next play.
  startScreenSaver();
  inhibitor.setInhibited(true);
  EXPECT_TRUE(kelvotest::waitUntil([&] { return inhibitor.state() == State::Inhibited; }));
}

TEST(ScreenSaverInhibitorWithoutBus, StaysReleased) {
  kelvotest::coreApp();
  // A socket path that does not exist, so this connection never comes up.
  QDBusConnection none = QDBusConnection::connectToBus("unix:path=/nonexistent/kelvo-bus", "kelvotest-nobus-saver");
  ScreenSaverInhibitor inhibitor(none);
  inhibitor.setInhibited(true);
  kelvotest::pump(100);
  // After 100 ms of event processing, the state is still Released.
  EXPECT_EQ(inhibitor.state(), State::Released);
  inhibitor.setInhibited(false);
  EXPECT_EQ(inhibitor.state(), State::Released);
  QDBusConnection::disconnectFromBus("kelvotest-nobus-saver");
}
