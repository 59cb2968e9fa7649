// Test helpers for kelvo-rvsd: make sample titles into the build folder, run the server on a free port.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace rvsdtest {

// Where the tests keep their sample titles (made once, shared by every test run).
inline std::string mediaDir() { return std::string(KELVO_BINARY_DIR) + "/test-media"; }

// Makes the named sample titles unless they exist; false when the script failed.
inline bool makeMedia(const std::vector<std::string>& names) {
  std::string command = std::string(KELVO_SOURCE_DIR) + "/headend/make-sample-media '" + mediaDir() + "'";
  for (const std::string& name : names) command += " " + name;
  command += " >/dev/null";
  return std::system(command.c_str()) == 0;
}

// kelvo-rvsd as a child process on 127.0.0.1 and a port of the system's choice.
class RvsdProcess {
 public:
  explicit RvsdProcess(std::vector<std::string> args) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    const std::string program = std::string(KELVO_BIN_DIR) + "/kelvo-rvsd";
    args.insert(args.begin(), program);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], 1);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    stdout_ = out[0];
    readUntilListening();
  }
  ~RvsdProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) ::close(stdout_);
  }
  RvsdProcess(const RvsdProcess&) = delete;
  RvsdProcess& operator=(const RvsdProcess&) = delete;

  // 0 when the server did not come up within 30 s.
  int port() const { return port_; }
  const std::string& output() const { return output_; }
  std::string address(const std::string& path) const {
    return "rvs://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void readUntilListening() {
    const std::string marker = "kelvo-rvsd listening on 127.0.0.1:";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{stdout_, POLLIN, 0};
      if (::poll(&p, 1, 200) != 1) continue;
      char buffer[256];
      const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
      if (n <= 0) return;
      output_.append(buffer, static_cast<std::size_t>(n));
      const std::size_t at = output_.find(marker);
      if (at != std::string::npos && output_.find('\n', at) != std::string::npos) {
        port_ = std::atoi(output_.c_str() + at + marker.size());
        return;
      }
    }
  }

  pid_t pid_ = -1;
  int stdout_ = -1;
  int port_ = 0;
  std::string output_;
};

}  // namespace rvsdtest
