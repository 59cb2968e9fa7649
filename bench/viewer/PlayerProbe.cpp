// Starts a player and measures it from outside, the same way for every player: time from process
// start to the first picture on screen (polling the screen's pixels), then CPU seconds per second
// and peak memory over a stretch of playback.
//
// usage: kelvo-bench-player-probe [--window] [--post ID:W:L]... --size WxH --seconds S -- PROGRAM ARGS...
//   --window  makes a black window at the screen's top-left corner for the player to draw into
//             and replaces "{WID}" in the arguments by its id (players that draw into a window of
//             another process); without it the player opens its own window there.
//   --post    plays the shell's side of kelvo-player1: "{NID}" in the arguments becomes a message
//             endpoint of the probe, and once the viewer reports its start the message ID with
//             wParam W and lParam L is posted to it, as the shell does right after every start.
// Prints: first_picture_s=<s or NA> cpu_per_s=<cores> peak_rss_mb=<MiB>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "winmsg/Endpoint.h"

namespace {

using Clock = std::chrono::steady_clock;
// A picture is on screen once this share of the sampled points is clearly not black.
constexpr double kLitShare = 0.25;
constexpr int kGrid = 24;
constexpr auto kPoll = std::chrono::milliseconds(5);
constexpr double kGiveUpSeconds = 30.0;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// utime + stime of a process, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(f)), {});
  const auto close = all.rfind(')');
  if (close == std::string::npos) return 0.0;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

double peakRssMiB(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0.0;
}

bool pictureShown(Display* d, int w, int h) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), 0, 0, w, h, AllPlanes, ZPixmap);
  if (!img) return false;
  int lit = 0;
  for (int gy = 0; gy < kGrid; ++gy)
    for (int gx = 0; gx < kGrid; ++gx) {
      const unsigned long p = XGetPixel(img, (2 * gx + 1) * w / (2 * kGrid), (2 * gy + 1) * h / (2 * kGrid));
      const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
      if (r + g + b > 120) ++lit;
    }
  XDestroyImage(img);
  return lit >= kLitShare * kGrid * kGrid;
}

}  // namespace

int main(int argc, char** argv) {
  bool ownWindow = false;
  std::vector<winmsg::Message> posts;
  int w = 1280, h = 720;
  double playSeconds = 15;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--window")) ownWindow = true;
    else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &w, &h);
    else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) playSeconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--post") && i + 1 < argc) {
      long long id = 0, wp = 0, lp = 0;
      if (std::sscanf(argv[++i], "%lld:%lld:%lld", &id, &wp, &lp) == 3)
        posts.push_back({winmsg::MessageId(id), wp, lp});
    }
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr, "usage: %s [--window] --size WxH --seconds S -- PROGRAM ARGS...\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  Window win = 0;
  if (ownWindow) {
    XSetWindowAttributes a{};
    a.background_pixel = BlackPixel(d, DefaultScreen(d));
    a.override_redirect = True;  // exactly at the top-left corner, whatever manages windows
    win = XCreateWindow(d, DefaultRootWindow(d), 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                        CWBackPixel | CWOverrideRedirect, &a);
    XMapRaised(d, win);
    XSync(d, False);
  }
  std::unique_ptr<winmsg::Endpoint> shell;
  if (!posts.empty()) {
    shell = winmsg::Endpoint::create();
    if (!shell) {
      std::fprintf(stderr, "no message endpoint\n");
      return 2;
    }
  }
  std::vector<std::string> args;
  for (int k = i + 1; k < argc; ++k) {
    std::string s = argv[k];
    const auto at = s.find("{WID}");
    if (at != std::string::npos) s.replace(at, 5, std::to_string(win));
    const auto nid = s.find("{NID}");
    if (nid != std::string::npos) s.replace(nid, 5, shell ? std::to_string(shell->handle()) : "0");
    args.push_back(s);
  }
  // Nothing of the screen may look like a picture before the player starts.
  while (pictureShown(d, w, h)) std::this_thread::sleep_for(kPoll);

  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> cargs;
    for (auto& s : args) cargs.push_back(s.data());
    cargs.push_back(nullptr);
    execvp(cargs[0], cargs.data());
    _exit(127);
  }
  double first = -1;
  bool posted = posts.empty();
  while (seconds(start, Clock::now()) < kGiveUpSeconds) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    while (!posted) {
      const std::optional<winmsg::Message> m = shell->tryRead();
      if (!m) break;
      if (m->message != winmsg::WM_VIEWER_STARTED) continue;
      for (const winmsg::Message& p : posts)
        winmsg::post(static_cast<winmsg::Handle>(m->wParam), p.message, p.wParam, p.lParam);
      posted = true;
    }
    if (pictureShown(d, w, h)) {
      first = seconds(start, Clock::now());
      break;
    }
    std::this_thread::sleep_for(kPoll);
  }
  double cpuPerSecond = 0, peak = 0;
  if (first >= 0) {
    const double cpu0 = cpuSeconds(pid);
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(playSeconds));
    const double cpu1 = cpuSeconds(pid);
    cpuPerSecond = (cpu1 - cpu0) / seconds(t0, Clock::now());
    peak = peakRssMiB(pid);
  }
  kill(pid, SIGTERM);
  for (int k = 0; k < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  if (first >= 0)
    std::printf("first_picture_s=%.3f cpu_per_s=%.3f peak_rss_mb=%.1f\n", first, cpuPerSecond, peak);
  else
    std::printf("first_picture_s=NA cpu_per_s=NA peak_rss_mb=NA\n");
  if (win) XDestroyWindow(d, win);
  XCloseDisplay(d);
  return first >= 0 ? 0 : 1;
}
