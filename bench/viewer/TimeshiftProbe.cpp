// Measures the timeshift store from outside the viewer, as the shell drives it: time from "play"
// after a pause to the next picture on screen (the paused picture stands still until then), and
// from a 30 s step back (made while paused) to the first picture of the older part.
//
// usage: kelvo-bench-timeshift-probe --size WxH --warmup S --runs N -- VIEWER URL
// Prints one line per figure: resume_ms=<median> rewind_ms=<median> (NA when it never came).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "winmsg/Endpoint.h"
#include "winmsg/Messages.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPoll = std::chrono::milliseconds(1);
constexpr double kGiveUpSeconds = 5.0;
// The strip across the picture's middle that is compared; a moving test picture changes there.
constexpr int kStripHeight = 8;

std::vector<unsigned long> strip(Display* d, Window w, int width, int height) {
  std::vector<unsigned long> px;
  XImage* img = XGetImage(d, w, 0, height / 2, width, kStripHeight, AllPlanes, ZPixmap);
  if (!img) return px;
  px.reserve(std::size_t(width) * kStripHeight);
  for (int y = 0; y < kStripHeight; ++y)
    for (int x = 0; x < width; ++x) px.push_back(XGetPixel(img, x, y));
  XDestroyImage(img);
  return px;
}

// Milliseconds from now until the strip differs from `still`; nothing after kGiveUpSeconds.
std::optional<double> untilChange(Display* d, Window w, int width, int height, const std::vector<unsigned long>& still,
                                  Clock::time_point from) {
  while (std::chrono::duration<double>(Clock::now() - from).count() < kGiveUpSeconds) {
    if (strip(d, w, width, height) != still)
      return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    std::this_thread::sleep_for(kPoll);
  }
  return std::nullopt;
}

std::string median(std::vector<double> v) {
  if (v.empty()) return "NA";
  std::sort(v.begin(), v.end());
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v[v.size() / 2]);
  return buf;
}

// Reads notices until `seconds` have passed; returns the viewer's window once it said it.
void drain(winmsg::Endpoint& shell, double seconds, winmsg::Handle& viewer) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (auto m = shell.read(20); m && m->message == winmsg::WM_VIEWER_STARTED) viewer = winmsg::Handle(m->wParam);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int w = 1280, h = 720, runs = 5;
  double warmup = 36;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (!std::strcmp(argv[i], "--size") && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &w, &h);
    else if (!std::strcmp(argv[i], "--warmup") && i + 1 < argc) warmup = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
  }
  if (i + 2 >= argc) {
    std::fprintf(stderr, "usage: %s --size WxH --warmup S --runs N -- VIEWER URL\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  auto shell = winmsg::Endpoint::create();
  if (!d || !shell) {
    std::fprintf(stderr, "no X display or message endpoint\n");
    return 2;
  }
  XSetWindowAttributes a{};
  a.background_pixel = BlackPixel(d, DefaultScreen(d));
  a.override_redirect = True;
  const Window win = XCreateWindow(d, DefaultRootWindow(d), 0, 0, w, h, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixel | CWOverrideRedirect, &a);
  XMapRaised(d, win);
  XSync(d, False);
  const std::string wid = std::to_string(win), nid = std::to_string(shell->handle());
  const pid_t pid = fork();
  if (pid == 0) {
    execl(argv[i + 1], argv[i + 1], wid.c_str(), nid.c_str(), argv[i + 2], static_cast<char*>(nullptr));
    _exit(127);
  }
  winmsg::Handle viewer = 0;
  // Long enough to have the step's 30 s stored behind the live point.
  drain(*shell, warmup, viewer);
  std::vector<double> resume, rewind;
  for (int r = 0; r < runs && viewer; ++r) {
    winmsg::post(viewer, winmsg::WM_VIEWER_PAUSE);
    drain(*shell, 1.0, viewer);
    auto still = strip(d, win, w, h);
    winmsg::post(viewer, winmsg::WM_VIEWER_PLAY);
    if (auto ms = untilChange(d, win, w, h, still, Clock::now())) resume.push_back(*ms);
    drain(*shell, 1.0, viewer);

    winmsg::post(viewer, winmsg::WM_VIEWER_PAUSE);
    drain(*shell, 1.0, viewer);
    still = strip(d, win, w, h);
    winmsg::post(viewer, winmsg::WM_VIEWER_TIMESHIFT_STEP, -30);
    if (auto ms = untilChange(d, win, w, h, still, Clock::now())) rewind.push_back(*ms);
    winmsg::post(viewer, winmsg::WM_VIEWER_LIVE);
    drain(*shell, 2.0, viewer);
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::printf("resume_ms=%s rewind_ms=%s\n", median(resume).c_str(), median(rewind).c_str());
  XCloseDisplay(d);
  return viewer ? 0 : 1;
}
