// A program the headend starts gets its end signals: the headend's own blocked mask and ignored
// SIGPIPE stay behind, so a stop ends it with SIGTERM and the death signal works.
#include "headend/app/ChildProcess.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <string>

TEST(ChildProcess, AChildStartsWithNoSignalBlockedOrIgnoredWhateverTheHeadendBlocks) {
  // As the headend's main does before any thread starts.
  sigset_t ends, before;
  sigemptyset(&ends);
  sigaddset(&ends, SIGTERM);
  sigaddset(&ends, SIGINT);
  pthread_sigmask(SIG_BLOCK, &ends, &before);
  auto oldPipe = std::signal(SIGPIPE, SIG_IGN);

  headend::ChildProcess child;
  // grep itself reads its own status: a shell in between might set its own mask.
  child.start({"/bin/grep", "-E", "^Sig(Blk|Ign):", "/proc/self/status"}, "probe");
  const auto blocked = child.waitForLine("SigBlk:", std::chrono::seconds(30));
  const auto ignored = child.waitForLine("SigIgn:", std::chrono::seconds(30));
  child.stop();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  std::signal(SIGPIPE, oldPipe);

  ASSERT_TRUE(blocked.has_value());
  EXPECT_EQ(blocked->substr(blocked->find_first_not_of(" \t", 7)), "0000000000000000");
  ASSERT_TRUE(ignored.has_value());
  // SIGPIPE is signal 13: bit 12 of the ignored set.
  const unsigned long long mask = std::stoull(ignored->substr(ignored->find_first_not_of(" \t", 7)), nullptr, 16);
  EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0ull);
}
