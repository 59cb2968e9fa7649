// CTimeout, ExtTimer and utimerCTL against the real event loop.
#include "shell/session/CTimeout.h"
#include "shell/session/ExtTimer.h"
#include "shell/session/utimerCTL.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>

#include <memory>

#include "tests/shell/session/QtTestSupport.h"

using kelvotest::pump;
using kelvotest::waitUntil;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override { kelvotest::coreApp(); }
};

// A period of zero or below never starts the timer, through neither StartTimer nor Reset, so
// nothing fires within 300 ms.
TEST_F(TimerTest, ZeroOrNegativePeriodNeverFires) {
  for (int value : {0, -3}) {
    CTimeout t(value);
    int fired = 0;
    QObject::connect(&t, &CTimeout::TimeOut, [&] { ++fired; });
    t.StartTimer();
    t.Reset();
    EXPECT_FALSE(t.isRunning());
    pump(300);
    EXPECT_EQ(fired, 0);
  }
}

TEST_F(TimerTest, RepeatsUntilStoppedAndResetRestartsAStoppedTimer) {
  // The check after Reset expects at least 900 ms, so a period of 1 is read as about one second.
  CTimeout t(1);
  int fired = 0;
  QObject::connect(&t, &CTimeout::TimeOut, [&] { ++fired; });
  t.StartTimer();
  ASSERT_TRUE(waitUntil([&] { return fired >= 2; }));
  t.StopTimer();
  const int atStop = fired;
  // 1300 ms is longer than one period, so a stopped timer that kept running would have fired.
  pump(1300);
  EXPECT_EQ(fired, atStop);

  QElapsedTimer since;
  since.start();
  // Reset starts the stopped timer again, and the next firing comes a full period later.
  t.Reset();
  ASSERT_TRUE(waitUntil([&] { return fired > atStop; }));
  EXPECT_GE(since.elapsed(), 900);
}

// The second timer still fires after the first is destroyed while running.
TEST_F(TimerTest, EndingOneTimeoutLeavesAnotherRunning) {
  auto first = std::make_unique<CTimeout>(1);
  CTimeout second(1);
  int fired = 0;
  QObject::connect(&second, &CTimeout::TimeOut, [&] { ++fired; });
  first->StartTimer();
  second.StartTimer();
  first.reset();
  EXPECT_TRUE(waitUntil([&] { return fired >= 1; }));
}

TEST_F(TimerTest, ExtTimerFiresAfterItsIntervalAndAgain) {
  ExtTimer t;
  t.setSeconds(1);
  EXPECT_EQ(t.Interval(), 1000);
  t.setMinutes(2);
  t.setHours(1);
  // Hours, minutes and seconds add up in milliseconds: 1 h + 2 min + 1 s = 3723000.
  EXPECT_EQ(t.Interval(), 3600000 + 120000 + 1000);
  // Back to a one-second interval for the timing checks.
  t.setHours(0);
  t.setMinutes(0);

  std::vector<qint64> at;
  QElapsedTimer clock;
  QObject::connect(&t, &ExtTimer::Timer, [&] { at.push_back(clock.elapsed()); });
  clock.start();
  t.setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return at.size() >= 2; }));
  EXPECT_GE(at[0], 1000);
  EXPECT_GE(at[1] - at[0], 1000);
  t.setEnabled(false);
  const auto count = at.size();
  pump(1300);
  EXPECT_EQ(at.size(), count);
}

// With no interval set, enabling starts nothing.
TEST_F(TimerTest, ExtTimerWithoutIntervalNeverRuns) {
  ExtTimer t;
  int fired = 0;
  QObject::connect(&t, &ExtTimer::Timer, [&] { ++fired; });
  t.setEnabled(true);
  pump(300);
  EXPECT_EQ(fired, 0);
}

// Each minute is shortened to 20 ms. In mode 1 with 1 h 2 min, the timer counts 62 minutes down
// and sends MinuteAlarm from 62 to 1. HourAlarm comes only while more than 60 remain, at 62 and
// 61, and Timer comes once at the end.
TEST_F(TimerTest, UtimerCountsMinutesDownWithAlarms) {
  utimerCTL t;
  // Disabled first, so all settings are in place before counting begins.
  t.setEnabled(false);
  t.setMinuteLengthMs(20);
  t.setTimerMode(1);
  t.setHourInterval(1);
  t.setMinuteInterval(2);
  QList<int> minutes, hours;
  int timers = 0;
  QObject::connect(&t, &utimerCTL::MinuteAlarm, [&](int m) { minutes << m; });
  QObject::connect(&t, &utimerCTL::HourAlarm, [&](int h) { hours << h; });
  QObject::connect(&t, &utimerCTL::Timer, [&] { ++timers; });
  t.setEnabled(true);
  ASSERT_TRUE(waitUntil([&] { return timers == 1; }));
  ASSERT_EQ(minutes.size(), 62);
  EXPECT_EQ(minutes.first(), 62);
  EXPECT_EQ(minutes.last(), 1);
  EXPECT_EQ(hours.size(), 2);  // only while more than 60 minutes are left
  pump(200);
  EXPECT_EQ(timers, 1);  // one-shot
}

TEST_F(TimerTest, UtimerRefusesBadValues) {
  utimerCTL t;
  t.setEnabled(false);
  QSignalSpy errors(&t, &utimerCTL::error);
  // Mode 5 makes setTimerMode return false and emit error 380 once, yet TimerMode still reports 5.
  EXPECT_FALSE(t.setTimerMode(5));
  EXPECT_EQ(t.TimerMode(), 5);
  ASSERT_EQ(errors.size(), 1);
  EXPECT_EQ(errors.at(0).at(0).toInt(), 380);
  // setInterval(60000) and setMinuteInterval(60) both leave their values at 0.
  t.setInterval(60000);
  EXPECT_EQ(t.Interval(), 0);
  t.setMinuteInterval(60);
  EXPECT_EQ(t.MinuteInterval(), 0);
}
