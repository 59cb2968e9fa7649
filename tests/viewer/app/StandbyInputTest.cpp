// A standing-by viewer's arguments on its standard input: complete sets, early ends, the limit,
// and the wait that a signal handler's flag or the end of input cuts short.
#include "viewer/app/StandbyInput.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "viewer/app/CommandLine.h"

namespace {

using VidarinCore::parseStandbyInput;
using Words = std::vector<std::string>;

// `start` and `prebuffer` default to what the cold command line gives when they are absent, so
// only the cases that pass them set them.
struct InputCase {
  std::string name;
  std::string input;
  std::optional<Words> words;  // nullopt: no complete set
  bool urlTooLong = false;     // of the parsed command line, when there is one
  int start = 0, prebuffer = VidarinCore::kDefaultPrebufferSeconds;
};

class StandbyInputCase : public testing::TestWithParam<InputCase> {};

TEST_P(StandbyInputCase, ReadsAsTheColdCommandLine) {
  const InputCase& c = GetParam();
  const std::optional<Words> words = parseStandbyInput(c.input);
  ASSERT_EQ(c.words, words);
  // The empty set "\n" is complete but has fewer than three words, so there is no command line to
  // check.
  if (!words || words->size() < 3) return;
  std::vector<const char*> argv{"kelvo-player1"};
  for (const std::string& w : *words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  // The words go through the same parser as the cold start's arguments, with the program name in
  // front and a closing null left out of argc.
  const auto args = VidarinCore::parseCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
  ASSERT_TRUE(args.has_value());
  EXPECT_EQ(c.urlTooLong, args->urlTooLong);
  EXPECT_EQ(c.start, args->startSeconds);
  EXPECT_EQ(c.prebuffer, args->prebufferSeconds);
}

const std::string kUrl = "rvs://h:7139/ch";
const std::string kLong = "rvs://h/" + std::string(252, 'p');  // 260: one past the limit

// A set ends at its first empty line; what follows that line is ignored. Input that stops before
// the empty line, or inside a line, gives no set yet. A set longer than kMaxStandbyInput is
// refused.
INSTANTIATE_TEST_SUITE_P(
    Sets, StandbyInputCase,
    testing::Values(
        InputCase{"Complete", "11\n22\n" + kUrl + "\n\n", Words{"11", "22", kUrl}},
        InputCase{"WithStart", "11\n22\n" + kUrl + "\n90\n\n", Words{"11", "22", kUrl, "90"}, false, 90},
        InputCase{"WithStartAndPrebuffer", "11\n22\n" + kUrl + "\n90\n1\n\n", Words{"11", "22", kUrl, "90", "1"}, false,
                  90, 1},
        InputCase{"SixIgnoresBothAsCold", "1\n2\n" + kUrl + "\n90\n1\nx\n\n", Words{"1", "2", kUrl, "90", "1", "x"}},
        InputCase{"WhatFollowsTheEmptyLineIsIgnored", "1\n2\n" + kUrl + "\n\n77\n", Words{"1", "2", kUrl}},
        InputCase{"TooLongUrlRefusedAsCold", "1\n2\n" + kLong + "\n\n", Words{"1", "2", kLong}, true},
        InputCase{"EmptySetIsCompleteAndTooShort", "\n", Words{}},
        InputCase{"NothingYet", "", std::nullopt},
        InputCase{"EndsBeforeTheEmptyLine", "11\n22\n" + kUrl + "\n", std::nullopt},
        InputCase{"EndsInsideALine", "11\n22\nrvs://h", std::nullopt},
        InputCase{"PastTheLimit", "1\n2\n" + std::string(VidarinCore::kMaxStandbyInput, 'u') + "\n\n", std::nullopt}),
    [](const testing::TestParamInfo<InputCase>& info) { return info.param.name; });

// The reader on a pipe, as the viewer reads its standard input.
class StandbyPipe : public testing::Test {
 protected:
  // fds[0] is the end read, fds[1] the end written.
  void SetUp() override { ASSERT_EQ(0, ::pipe(fds)); }
  // A writer end already closed is -1 and is skipped, so no descriptor is closed twice.
  void TearDown() override {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  // The whole string must go out in one call, or the test fails.
  void write(const std::string& s) { ASSERT_EQ(static_cast<ssize_t>(s.size()), ::write(fds[1], s.data(), s.size())); }
  void closeWriter() {
    ::close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
  // Of the type a signal handler may set; readStandbyInput is handed it to end its wait.
  volatile std::sig_atomic_t stop = 0;
};

TEST_F(StandbyPipe, ASetWrittenInPiecesIsReadWhole) {
  // "22" is split across two writes 20 ms apart, so the reader must join pieces that come in
  // different reads.
  std::thread writer([this] {
    write("11\n2");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    write("2\nrvs://h/a\n\n");
  });
  const auto words = VidarinCore::readStandbyInput(fds[0], stop);
  // Joined only after the read returns, which it does once the empty line has come.
  writer.join();
  EXPECT_EQ(words, (Words{"11", "22", "rvs://h/a"}));
}

TEST_F(StandbyPipe, TheEndOfInputBeforeACompleteSetGivesNothing) {
  // Closing the only writer gives the reader end of input after "22\n", before any empty line.
  write("11\n22\n");
  closeWriter();
  EXPECT_FALSE(VidarinCore::readStandbyInput(fds[0], stop).has_value());
}

TEST_F(StandbyPipe, TheStopFlagEndsTheWait) {
  // Set before the call, with the writer still open and nothing written: without the flag the read
  // would wait for ever.
  stop = 1;
  EXPECT_FALSE(VidarinCore::readStandbyInput(fds[0], stop).has_value());
}

}  // namespace
