// kelvo-player1 seen from outside, as the shell sees it: started as a child process, watched
// through a message endpoint.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <filesystem>

#include "MediaFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RvsdServer.h"
#include "winmsg/Endpoint.h"
#include "winmsg/ViewerContract.h"

namespace {

using namespace std::chrono_literals;
using winmsg::Message;

constexpr int kWaitMs = 30000;  // generous: the machine may be busy
const std::string kViewer = KELVO_BIN_DIR "/kelvo-player1";

// One run of the viewer; killed if a test leaves it running.
class Viewer : public kelvotest::ChildProcess {
 public:
  explicit Viewer(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {})
      : ChildProcess(withProgram(args), Options{extraEnv, false, args == std::vector<std::string>{"--standby"}}) {}
  std::optional<int> waitExit() { return ChildProcess::waitExit(std::chrono::milliseconds(kWaitMs)); }

 private:
  static std::vector<std::string> withProgram(std::vector<std::string> args) {
    args.insert(args.begin(), kViewer);
    return args;
  }
};

// A viewer started as the shell starts its spare, given `args` on its standard input.
std::unique_ptr<Viewer> standingBy(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
  auto viewer = std::make_unique<Viewer>(std::vector<std::string>{"--standby"}, extraEnv);
  std::string input;
  for (const std::string& a : args) input += a + "\n";
  if (viewer->started()) {
    EXPECT_TRUE(viewer->writeInput(input + "\n"));
  }
  viewer->closeInput();
  return viewer;
}

// True once the process catches `sig`: from then on the signal ends it through its own handler.
bool catches(pid_t pid, int sig) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
  if (!f) return false;
  char line[256];
  unsigned long long caught = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "SigCgt: %llx", &caught) == 1) break;
  std::fclose(f);
  return caught & (1ull << (sig - 1));
}

bool exitedWith(std::optional<int> status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

std::vector<Message> drain(winmsg::Endpoint& ep) {
  std::vector<Message> out;
  while (auto m = ep.tryRead()) out.push_back(*m);
  return out;
}

class ViewerEntry : public testing::Test {
 protected:
  void SetUp() override {
    shell = winmsg::Endpoint::create();
    ASSERT_NE(shell, nullptr);
    notify = std::to_string(shell->handle());
  }
  // Waits for WM_VIEWER_STARTED and returns the viewer's handle.
  winmsg::Handle awaitStarted() {
    auto m = shell->read(kWaitMs);
    EXPECT_TRUE(m.has_value());
    if (!m) return 0;
    EXPECT_EQ(winmsg::WM_VIEWER_STARTED, m->message);
    EXPECT_GT(m->wParam, 0);
    EXPECT_EQ(0, m->lParam);
    return static_cast<winmsg::Handle>(m->wParam);
  }
  std::unique_ptr<winmsg::Endpoint> shell;
  std::string notify;
};

TEST_F(ViewerEntry, FewerThanThreeArgumentsExitAtOnceAndPostNothing) {
  const std::vector<std::vector<std::string>> cases{{}, {"1"}, {"1", notify}};
  for (const auto& args : cases) {
    Viewer viewer(args);
    ASSERT_TRUE(viewer.started());
    EXPECT_TRUE(exitedWith(viewer.waitExit(), 0)) << args.size() << " arguments";
  }
  EXPECT_TRUE(drain(*shell).empty());
}

// Whatever the URL and the extra arguments, the contract is the same: STARTED with the viewer's
// handle, and after WM_CLOSE an exit with WM_VIEWER_ACTIVE 0 as the last message; the same for a
// viewer that stood by and got its arguments on standard input.
TEST_F(ViewerEntry, StartedThenCloseEndsWithActiveZeroLast) {
  const std::vector<std::vector<std::string>> cases{
      {"0", notify, "rvs://127.0.0.1:7139/live/one"},
      {"12345", notify, "rvs://[::1]/vod/a", "120"},
      {"12345", notify, "rvs://host/vod/a", "120", "2"},
      {"0", notify, "rvs://host/" + std::string(300, 'p')},  // too long: refused, still obeys WM_CLOSE
      {"0", notify, "http://not-rvs/"},
  };
  std::vector<std::pair<bool, std::vector<std::string>>> runs;  // standing by first, arguments
  for (const bool standby : {false, true})
    for (const auto& args : cases) runs.emplace_back(standby, args);
  for (const auto& [standby, args] : runs) {
    SCOPED_TRACE(args[2].substr(0, 40) + " with " + std::to_string(args.size()) + " arguments" +
                 (standby ? ", standing by first" : ""));
    std::unique_ptr<Viewer> started = standby ? standingBy(args) : std::make_unique<Viewer>(args);
    Viewer& viewer = *started;
    ASSERT_TRUE(viewer.started());
    winmsg::Handle h = awaitStarted();
    ASSERT_NE(0u, h);
    ASSERT_TRUE(winmsg::post(h, winmsg::WM_VIEWER_SEEK, 30));
    ASSERT_TRUE(winmsg::post(h, winmsg::WM_KEYUP, winmsg::VK_F));
    ASSERT_TRUE(winmsg::post(h, winmsg::WM_CLOSE));
    EXPECT_TRUE(exitedWith(viewer.waitExit(), 0));
    auto rest = drain(*shell);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ((Message{winmsg::WM_VIEWER_ACTIVE, 0, 0}), rest.back());
    for (const auto& m : rest) EXPECT_NE(winmsg::WM_VIEWER_STARTED, m.message) << "STARTED is posted once";
    struct stat st;
    EXPECT_NE(0, ::lstat(winmsg::endpointPath(h).c_str(), &st)) << "endpoint removed at exit";
  }
}

// A standing-by viewer given too few arguments does what a cold one does with them: exits 0 and
// says nothing. One that gets no complete set, or is ended while it waits, exits 0 as quietly,
// even when the notification window had already come.
TEST_F(ViewerEntry, StandingByEndsQuietlyWithoutACompleteSet) {
  struct Case {
    std::string name;
    std::string input;
    bool closeInput;  // else SIGTERM or SIGINT, once the signals are its own
    int signal = 0;
  };
  const std::vector<Case> cases{
      {"too few arguments", "1\n" + notify + "\n\n", true},
      {"no input at all", "", true},
      {"input ends before the empty line", "0\n" + notify + "\nrvs://127.0.0.1/live\n", true},
      {"SIGTERM while waiting", "0\n" + notify + "\n", false, SIGTERM},
      {"SIGINT while waiting", "", false, SIGINT},
      {"SIGHUP while waiting (the terminal closed)", "0\n" + notify + "\n", false, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Viewer viewer({"--standby"}, {"KELVO_VIEWER_OUTPUTS=null"});
    ASSERT_TRUE(viewer.started());
    ASSERT_TRUE(viewer.writeInput(c.input));
    if (c.closeInput) {
      viewer.closeInput();
    } else {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
      while (!catches(viewer.pid(), c.signal) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
      ASSERT_TRUE(viewer.signal(c.signal));
    }
    EXPECT_TRUE(exitedWith(viewer.waitExit(), 0)) << "a clean exit, not death by a signal";
    EXPECT_TRUE(drain(*shell).empty());
  }
}

TEST_F(ViewerEntry, SigtermEndsCleanlyWithoutFurtherMessages) {
  // A refused address posts nothing of its own, so anything drained below came after the signal
  // (an accepted one would race its WM_VIEWER_ACTIVE 1 against the signal).
  Viewer viewer({"0", notify, "http://not-rvs/"});
  ASSERT_TRUE(viewer.started());
  winmsg::Handle h = awaitStarted();
  ASSERT_NE(0u, h);
  ASSERT_EQ(0, ::kill(viewer.pid(), SIGTERM));
  EXPECT_TRUE(exitedWith(viewer.waitExit(), 0)) << "a clean exit, not death by the signal";
  EXPECT_TRUE(drain(*shell).empty()) << "a viewer ended from outside says nothing more";
  struct stat st;
  EXPECT_NE(0, ::lstat(winmsg::endpointPath(h).c_str(), &st)) << "endpoint removed at exit";
}

// With a notification handle that is not a number every notification is lost; the viewer still
// runs and obeys commands. Its endpoint is found in a private runtime folder.
TEST_F(ViewerEntry, NonNumericNotificationHandleLosesNotificationsOnly) {
  char dirTemplate[] = "/tmp/kelvo-viewer-test-XXXXXX";
  ASSERT_NE(nullptr, ::mkdtemp(dirTemplate));
  const std::string runtime = dirTemplate;
  Viewer viewer({"0", "not-a-window", "rvs://127.0.0.1/live"}, {"XDG_RUNTIME_DIR=" + runtime});
  ASSERT_TRUE(viewer.started());
  std::string endpoint;
  for (auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
       endpoint.empty() && std::chrono::steady_clock::now() < deadline;) {
    if (DIR* d = ::opendir((runtime + "/kelvo").c_str())) {
      while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] != '.') endpoint = runtime + "/kelvo/" + e->d_name;
      }
      ::closedir(d);
    }
    if (endpoint.empty()) std::this_thread::sleep_for(10ms);
  }
  ASSERT_FALSE(endpoint.empty()) << "the viewer never made its window";
  int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, endpoint.c_str(), sizeof addr.sun_path - 1);
  unsigned char buf[winmsg::kWireSize];
  winmsg::encode({winmsg::WM_CLOSE, 0, 0}, buf);
  // The socket file appears at bind time; sending may race with nothing else, so one try suffices.
  EXPECT_EQ(static_cast<ssize_t>(sizeof buf),
            ::sendto(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
  ::close(fd);
  EXPECT_TRUE(exitedWith(viewer.waitExit(), 0));
  EXPECT_TRUE(drain(*shell).empty());
  ::rmdir((runtime + "/kelvo").c_str());
  ::rmdir(runtime.c_str());
}

// Ended by the session (SIGTERM) or by the terminal that started the player closing (SIGHUP) while
// it records a live channel: the viewer ends cleanly, the recording is finished and plays, and the
// timeshift store leaves nothing in the cache.
TEST_F(ViewerEntry, EndedByASignalWhileRecordingLeavesAFinishedRecording) {
  namespace fs = std::filesystem;
  const fs::path out = fs::path(KELVO_TEST_OUTPUT) / "viewer-process";
  fs::create_directories(out / "titles");
  const fs::path channel = out / "titles" / "live.mp4";
  if (!fs::exists(channel)) {
    const std::string made = MediaFixture::makeTitle(
        "viewer-process-live.mp4",
        "-f lavfi -i testsrc=size=320x180:rate=25 -f lavfi -i sine=frequency=600:sample_rate=48000 -t 20 "
        "-c:v libx264 -bf 2 -g 25 -pix_fmt yuv420p -c:a aac -shortest");
    const fs::path part = channel.string() + ".part" + std::to_string(::getpid());
    fs::copy_file(made, part, fs::copy_options::overwrite_existing);
    fs::rename(part, channel);
  }
  kelvotest::RvsdServer server({"--root", (out / "titles").string(), "--live", "live=" + channel.string()});
  ASSERT_GT(server.port(), 0);
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
    const fs::path home = out / ("signal-" + std::to_string(sig));
    fs::remove_all(home);
    fs::create_directories(home / "recordings");
    Viewer viewer({"0", notify, server.address("/live")},
                  {"KELVO_VIEWER_OUTPUTS=null", "XDG_CACHE_HOME=" + (home / "cache").string(),
                   "XDG_CONFIG_HOME=" + (home / "config").string(), "XDG_STATE_HOME=" + (home / "state").string(),
                   std::string(winmsg::kRecordingFolderVariable) + "=" + (home / "recordings").string()});
    ASSERT_TRUE(viewer.started());
    const winmsg::Handle h = awaitStarted();
    ASSERT_NE(0u, h);
    ASSERT_TRUE(winmsg::post(h, winmsg::WM_VIEWER_RECORD, 1, 3));
    bool recorded = false;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
         !recorded && std::chrono::steady_clock::now() < deadline;) {
      if (auto m = shell->read(100))
        recorded = m->message == winmsg::WM_VIEWER_RECORDING && m->wParam == std::int64_t(winmsg::RecordingState::Recording) && m->lParam >= 3000;
    }
    ASSERT_TRUE(recorded) << "three seconds recorded";
    ASSERT_TRUE(viewer.signal(sig));
    EXPECT_TRUE(exitedWith(viewer.waitExit(), 0)) << "a clean exit, not death by the signal";
    const std::vector<Message> rest = drain(*shell);
    EXPECT_TRUE(std::any_of(rest.begin(), rest.end(), [](const Message& m) {
      return m.message == winmsg::WM_VIEWER_RECORDING && m.wParam == std::int64_t(winmsg::RecordingState::Finished);
    })) << "the recording was finished";
    const MediaFixture::Title kept = MediaFixture::readTitle((home / "recordings" / winmsg::recordingWorkingName(3)).string());
    EXPECT_TRUE(kept.hasVideo && kept.hasAudio);
    EXPECT_GE(std::count_if(kept.units.begin(), kept.units.end(), [](const auto& u) { return u.video; }), 75)
        << "three seconds of pictures and more";
    EXPECT_TRUE(!fs::exists(home / "cache" / "kelvo") || fs::is_empty(home / "cache" / "kelvo"))
        << "the timeshift store left a file";
  }
}

}  // namespace
