// Starts a program and watches the X screen until a window of a given name is mapped and then
// painted, printing both times from the program's start: what a user waits for at a cold start.
// Usage: kelvo-bench-first-frame <window-name> <limit-ms> -- <program> [args...]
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
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A look every this often: a frame is on the screen for at least one refresh, 16 ms at 60 Hz.
constexpr int kLookMs = 5;
// Points looked at across the window: enough to see a form's text and fields, cheap to read.
constexpr int kGrid = 24;
// A window is painted once its points are not all one colour: a mapped, unpainted window shows
// one flat colour (black or what lay under it), a drawn form does not.
constexpr int kColourStep = 24;
constexpr double kPaintedShare = 0.02;

Window findNamed(Display* d, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) && title) {
    const bool same = std::strcmp(title, name) == 0;
    XFree(title);
    if (same) return w;
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = findNamed(d, children[i], name);
  if (children) XFree(children);
  return found;
}

// Whether the window's area of the screen is drawn (not one flat colour); false while unreadable.
bool painted(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 2 || a.height < 2) return false;
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  const int sw = DisplayWidth(d, DefaultScreen(d)), sh = DisplayHeight(d, DefaultScreen(d));
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(sw, x + a.width), y1 = std::min(sh, y + a.height);
  if (x1 - x0 < 2 || y1 - y0 < 2) return false;
  XImage* img = XGetImage(d, DefaultRootWindow(d), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
  if (!img) return false;
  const unsigned long first = XGetPixel(img, 0, 0);
  auto channel = [](unsigned long p, int shift) { return int((p >> shift) & 0xff); };
  int differ = 0, all = 0;
  for (int gy = 0; gy < kGrid; ++gy) {
    for (int gx = 0; gx < kGrid; ++gx) {
      const unsigned long p = XGetPixel(img, (x1 - x0 - 1) * gx / (kGrid - 1), (y1 - y0 - 1) * gy / (kGrid - 1));
      ++all;
      for (int shift : {0, 8, 16}) {
        if (std::abs(channel(p, shift) - channel(first, shift)) > kColourStep) {
          ++differ;
          break;
        }
      }
    }
  }
  XDestroyImage(img);
  return differ >= kPaintedShare * all;
}

long residentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: %s <window-name> <limit-ms> -- <program> [args...]\n", argv[0]);
    return 2;
  }
  const char* name = argv[1];
  const long limitMs = std::atol(argv[2]);
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "no display\n");
    return 2;
  }
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[4], argv + 4);
    _exit(127);
  }
  auto msSince = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count(); };
  long mappedMs = -1, paintedMs = -1;
  Window w = 0;
  while (msSince() < limitMs && paintedMs < 0) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) break;
    if (!w) w = findNamed(d, DefaultRootWindow(d), name);
    if (w) {
      XWindowAttributes a;
      if (mappedMs < 0 && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) mappedMs = msSince();
      if (mappedMs >= 0 && painted(d, w)) paintedMs = msSince();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kLookMs));
  }
  const long rss = residentKiB(pid);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(d);
  if (paintedMs < 0) {
    std::printf("result none\n");
    return 1;
  }
  std::printf("result %ld %ld %ld\n", mappedMs, paintedMs, rss);
  return 0;
}
