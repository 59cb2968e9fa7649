// A child process for tests: posix_spawn, a pipe for its output, deadlines on every wait.
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace kelvotest {

namespace {
using Clock = std::chrono::steady_clock;

// Copies the test's environment, dropping each entry whose name matches an extra one, then appends
// the extras, so PATH=/x among the extras replaces the inherited PATH.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers point into strings and end with a null, as exec expects; they stay valid only while
// strings is alive and unresized.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}
}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, Options options) {
  // With no argv nothing starts and pid_ stays -1, so started() is false.
  if (argv.empty()) return;
  int fds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // O_CLOEXEC keeps the original pipe ends out of the child, which keeps only its dup'd stdout and
  // stderr; if pipe2 fails, output goes to /dev/null.
  if (options.captureOutput && ::pipe2(fds, O_CLOEXEC) == 0) {
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Stderr is a copy of the /dev/null stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  int input[2] = {-1, -1};
  if (options.pipeInput && ::pipe2(input, O_CLOEXEC) == 0)
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> env = environmentWith(options.env);
  std::vector<char*> argp = pointers(argv);
  std::vector<char*> envp = pointers(env);
  // PATH is searched only when the name has no slash.
  const bool search = argv[0].find('/') == std::string::npos;
  const int rc = search ? ::posix_spawnp(&pid_, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data())
                        : ::posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn leaves pid_ at -1, so started() reports it.
  if (rc != 0) pid_ = -1;
  // The parent closes the child's pipe ends; without this the read end would never see end-of-file
  // after the child exits.
  if (fds[1] >= 0) ::close(fds[1]);
  if (input[0] >= 0) ::close(input[0]);
  in_ = input[1];
  out_ = fds[0];
  // Non-blocking, so a read after poll never stalls.
  if (out_ >= 0) ::fcntl(out_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  // Only a child that has not been reaped is killed and waited for.
  if (pid_ > 0 && !status_) {
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  closeInput();
}

bool ChildProcess::writeInput(const std::string& text) {
  // A child that is gone must not end the test with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = in_ < 0 ? -1 : ::write(in_, text.data() + done, text.size() - done);
    // Interrupted writes are retried; any other error or a zero-length write gives false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

void ChildProcess::closeInput() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

bool ChildProcess::signal(int sig) const { return pid_ > 0 && !status_ && ::kill(pid_, sig) == 0; }

// Waits up to timeoutMs for data and reads at most 4096 bytes; false on timeout, end of output or
// error.
bool ChildProcess::readSome(int timeoutMs) {
  if (out_ < 0) return false;
  pollfd p{out_, POLLIN, 0};
  if (::poll(&p, 1, timeoutMs) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(out_, buffer, sizeof buffer);
  if (n <= 0) return false;
  output_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string ChildProcess::awaitLine(const std::string& text, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    // scanned_ moves past each whole line, so every line is searched once; a partial line waits
    // for its newline.
    for (std::size_t nl; (nl = output_.find('\n', scanned_)) != std::string::npos;) {
      const std::string line = output_.substr(scanned_, nl - scanned_);
      scanned_ = nl + 1;
      if (line.find(text) != std::string::npos) return line;
    }
    // Lines already read are searched before the deadline is checked, so even a zero limit finds
    // them.
    if (Clock::now() >= end) return {};
    if (!readSome(50)) {
      // With no pipe readSome returns at once, so this sleep keeps the loop from spinning.
      if (out_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds limit) {
  // A reaped child's status is returned again without waiting; a child that never started gives
  // nullopt.
  if (pid_ <= 0 || status_) return status_;
  const auto end = Clock::now() + limit;
  for (;;) {
    int st = 0;
    if (::waitpid(pid_, &st, WNOHANG) == pid_) {
      status_ = st;
      // After the child ends, the pipe is drained of what it wrote before ending.
      while (readSome(0)) {
      }  // what it wrote before it ended
      return status_;
    }
    if (Clock::now() >= end) return std::nullopt;
    // Keep the pipe drained meanwhile, so a chatty child never blocks on a full pipe.
    if (!readSome(10)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::optional<int> ChildProcess::exitCode(std::chrono::milliseconds limit) {
  const std::optional<int> st = waitExit(limit);
  // A child ended by a signal gives nullopt, as does one still running.
  if (!st || !WIFEXITED(*st)) return std::nullopt;
  return WEXITSTATUS(*st);
}

int ChildProcess::run(std::vector<std::string> argv, std::chrono::milliseconds limit) {
  // Output goes to /dev/null here.
  return run(std::move(argv), limit, Options{{}, false});
}

int ChildProcess::run(std::vector<std::string> argv, std::chrono::milliseconds limit, Options options) {
  ChildProcess child(std::move(argv), std::move(options));
  if (!child.started()) return -1;
  // A timeout gives -1, and the destructor kills the child still running.
  return child.exitCode(limit).value_or(-1);
}

}  // namespace kelvotest
