// A child process for tests: started without a shell, its output read back line by line, ended
// (SIGKILL) when the test lets go of it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace kelvotest {

class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> env;  // NAME=VALUE added to (or replacing in) the test's environment
    bool captureOutput = true;     // stdout and stderr on a pipe for awaitLine; else to /dev/null
    bool pipeInput = false;        // stdin on a pipe for writeInput; else /dev/null
  };

  // argv[0] is the program's path (no search on PATH unless it has no slash).
  explicit ChildProcess(std::vector<std::string> argv, Options options);
  explicit ChildProcess(std::vector<std::string> argv) : ChildProcess(std::move(argv), Options{}) {}
  // A child still running is stopped for good: SIGCONT (it may have been stopped), then SIGKILL.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  bool signal(int sig) const;

  // Writes all of `text` to the child's standard input (pipeInput); false when it could not.
  bool writeInput(const std::string& text);
  // Closes the child's standard input: it reads the end of input.
  void closeInput();

  // The first whole output line that contains `text`, waiting up to `limit`; empty when none came.
  std::string awaitLine(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(60));
  // Every byte of output read so far.
  const std::string& output() const { return output_; }
  // The raw wait status once the child has ended, nullopt while it still runs after `limit`.
  std::optional<int> waitExit(std::chrono::milliseconds limit = std::chrono::seconds(60));
  // The exit code of a child that ended normally, else nullopt.
  std::optional<int> exitCode(std::chrono::milliseconds limit = std::chrono::seconds(60));

  // Runs to the end (output to /dev/null unless captured); the exit code, or -1 when it did not
  // start, was killed, or ran past `limit`.
  static int run(std::vector<std::string> argv, std::chrono::milliseconds limit, Options options);
  static int run(std::vector<std::string> argv, std::chrono::milliseconds limit = std::chrono::minutes(10));

 private:
  bool readSome(int timeoutMs);

  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  std::optional<int> status_;
  std::string output_;
  std::size_t scanned_ = 0;  // output before this offset has been searched line by line
};

}  // namespace kelvotest
