// kelvo-rvsd's command line: each mistake gets a clear message and a failing exit status.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/LoopbackPeer.h"
#include "tests/support/RvsdServer.h"

namespace {

// status is the exit code, or -1 when the program did not exit in time. output is what it printed.
struct RunResult {
  int status;
  std::string output;
};

// Runs kelvo-rvsd to completion (30 s at most) and collects what it printed.
RunResult runRvsd(std::vector<std::string> args) {
  // The built binary's path goes first, as the program name.
  args.insert(args.begin(), std::string(KELVO_BIN_DIR) + "/kelvo-rvsd");
  kelvotest::ChildProcess rvsd(args);
  // A run that is still going after 30 s becomes -1, which matches no case's expected status.
  const std::optional<int> status = rvsd.exitCode(std::chrono::seconds(30));
  return {status.value_or(-1), rvsd.output()};
}

// Each case needs both the exact exit status and the message within the output. Status 1 is for
// problems found while starting: a missing root, a busy port, or a live file that cannot be read
// or served. Status 2 is for malformed arguments, and --help exits with 0.
TEST(RvsdCommandLine, RefusesWhatItCannotServe) {
  ASSERT_TRUE(kelvotest::makeSampleMedia({"clip_small"}));
  const std::string media = kelvotest::sampleMediaDir();
  // busy keeps its port taken for every case, which drives the "Address already in use" message.
  rvstest::LoopbackPeer busy;  // holds a port so the server cannot take it
  ASSERT_GT(busy.port(), 0);
  const std::string notMedia = std::string(KELVO_TEST_OUTPUT) + "/not-media.mp4";
  // A text file with a film's extension, to be refused as a live source.
  std::ofstream(notMedia) << "this is text, not a film";

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::string port = std::to_string(busy.port());
  const std::vector<Case> cases = {
      {{"--root", "/no/such/folder", "--port", "0"}, 1, "root folder '/no/such/folder' does not exist"},
      {{"--root", media + "/clip_small.mp4", "--port", "0"}, 1, "is not a folder"},
      {{"--root", media, "--port", port}, 1, "cannot listen on 127.0.0.1:" + port + ": Address already in use"},
      {{"--root", media, "--port", "0", "--live", "news=/no/such/file.ts"}, 1, "cannot read '/no/such/file.ts'"},
      {{"--root", media, "--port", "0", "--live", "news=" + notMedia}, 1, "cannot serve '" + notMedia + "'"},
      {{"--root", media, "--live", "../x=" + media + "/clip_small.mp4"}, 2, "--live needs NAME=FILE"},
      {{"--root", media, "--port", "70000"}, 2, "--port needs a number from 0 to 65535"},
      {{"--root", media, "--rate", "fast"}, 2, "--rate needs a positive number"},
      {{"--root", media, "--colour", "blue"}, 2, "unknown option --colour"},
      {{"--port", "0"}, 2, "--root DIR is required"},
      {{"--help"}, 0, "usage: kelvo-rvsd --root DIR"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown);
    const RunResult result = runRvsd(c.args);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
  }
}

// Passes when the harness reports a port above 0 for a server started on port 0 and bound to
// loopback.
TEST(RvsdCommandLine, PrintsTheAddressItListensOn) {
  ASSERT_TRUE(kelvotest::makeSampleMedia({"clip_small"}));
  kelvotest::RvsdServer server({"--root", kelvotest::sampleMediaDir(), "--port", "0", "--bind", "127.0.0.1"});
  EXPECT_GT(server.port(), 0) << server.output();
}

}  // namespace
