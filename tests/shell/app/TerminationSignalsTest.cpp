// The shell's termination signals: the first one reaches the event loop once (the player's own
// exit runs), and any second one, of whatever number, ends the process at once.
#include "shell/app/TerminationSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "tests/shell/session/QtTestSupport.h"

namespace {

// Exit statuses of the child when the second signal did not end it.
constexpr int kFirstNotSeenOnce = 3;

// In a process of its own: the first signal, then the second; returns only if the second one was
// caught instead of ending the process, with the number of exits the signals ran.
[[noreturn]] void raiseTwo(int first, int second) {
  kelvotest::coreApp();
  TerminationSignals termination;
  int exits = 0;
  QObject::connect(&termination, &TerminationSignals::received, [&](int number) { exits += number == first ? 1 : 100; });
  std::raise(first);
  if (!kelvotest::waitUntil([&] { return exits > 0; }, 5000) || exits != 1) std::_Exit(kFirstNotSeenOnce);
  std::raise(second);
  kelvotest::pump(300);
  std::_Exit(exits);
}

}  // namespace

TEST(TerminationSignalsTest, TheFirstRunsTheExitOnceAndAnySecondEndsTheProcessAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    int first;
    int second;
  } cases[] = {{SIGTERM, SIGTERM}, {SIGTERM, SIGINT}, {SIGINT, SIGHUP}, {SIGHUP, SIGTERM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << strsignal(c.first) << ", then " << strsignal(c.second));
    EXPECT_EXIT(raiseTwo(c.first, c.second), testing::KilledBySignal(c.second), "");
  }
}
