// The screen looked at often from a thread of its own.
#include "tests/support/XScreenSampler.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>

namespace kelvotest {

namespace {
// With kStep at 4, a 400x300 box is read as 100 by 75, that is 7500 points; a box narrower or
// lower than kStep after clipping is not read at all.
constexpr int kStep = 4;  // every 4th point both ways: a box is large, a look must be quick
}

// The sampling thread starts only when the display opened; otherwise ok() is false and watches can
// still be set, but their looks stay at zero.
XScreenSampler::XScreenSampler(const std::string& display, int periodMs) {
  dpy_ = XOpenDisplay(display.c_str());
  if (dpy_) thread_ = std::thread(&XScreenSampler::run, this, periodMs);
}

// The thread is joined before the connection closes, because run and blackShare keep using dpy_
// until the loop sees stop_; the wait can last up to one period plus one pass.
XScreenSampler::~XScreenSampler() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (dpy_) XCloseDisplay(dpy_);
}

void XScreenSampler::watchWindow(const std::string& name, unsigned long window) {
  std::lock_guard<std::mutex> lock(mutex_);
  // operator[] makes a new watch or reuses the one of that name, so a name watched again keeps the
  // counts it has gathered.
  Watch& w = watches_[name];
  w.window = window;
}

void XScreenSampler::watchArea(const std::string& name, int x, int y, int width, int height) {
  std::lock_guard<std::mutex> lock(mutex_);
  Watch& w = watches_[name];
  // A window of 0 marks a fixed area; run then uses the stored rectangle as it is.
  w.window = 0;
  w.x = x;
  w.y = y;
  w.width = width;
  w.height = height;
}

void XScreenSampler::forget(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  watches_.erase(name);
}

// A name never watched, or forgotten, gives an all-zero Look.
XScreenSampler::Look XScreenSampler::look(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = watches_.find(name);
  return it == watches_.end() ? Look{} : it->second.look;
}

// Runs only on the sampling thread and uses dpy_ without the mutex, since that connection is used
// by no other thread.
double XScreenSampler::blackShare(int x, int y, int width, int height) {
  const Screen* screen = DefaultScreenOfDisplay(dpy_);
  // Clipped to the screen: x -10 with width 100 becomes x0 0 and x1 90.
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + width, WidthOfScreen(screen)), y1 = std::min(y + height, HeightOfScreen(screen));
  // Also catches boxes wholly off the screen, where x1 - x0 is negative; -1 makes run skip the
  // look without counting it.
  if (x1 - x0 < kStep || y1 - y0 < kStep) return -1;
  XImage* img = XGetImage(dpy_, DefaultRootWindow(dpy_), x0, y0, unsigned(x1 - x0), unsigned(y1 - y0), AllPlanes, ZPixmap);
  if (!img) return -1;
  long points = 0, black = 0;
  for (int py = 0; py < img->height; py += kStep)
    for (int px = 0; px < img->width; px += kStep) {
      const unsigned long p = XGetPixel(img, px, py);
      // Reads red, green and blue from bits 16 to 23, 8 to 15 and 0 to 7 of the pixel value.
      const int r = int((p >> 16) & 0xff), g = int((p >> 8) & 0xff), b = int(p & 0xff);
      ++points;
      if (r <= kBlack && g <= kBlack && b <= kBlack) ++black;
    }
  XDestroyImage(img);
  return points ? double(black) / double(points) : -1;
}

void XScreenSampler::run(int periodMs) {
  while (!stop_) {
    std::map<std::string, Watch> now;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Copied under the lock so the X round trips below run without it, and watch, forget and
      // look never wait on the server.
      now = watches_;
    }
    for (auto& [name, w] : now) {
      int x = w.x, y = w.y, width = w.width, height = w.height;
      if (w.window) {
        XWindowAttributes a;
        // A window that is gone or not viewable gives no look, so samples count only viewable
        // moments.
        if (!XGetWindowAttributes(dpy_, w.window, &a) || a.map_state != IsViewable) continue;
        ::Window child = 0;
        // Maps the window's origin to root coordinates, where the screen image is read.
        if (!XTranslateCoordinates(dpy_, w.window, DefaultRootWindow(dpy_), 0, 0, &x, &y, &child)) continue;
        width = a.width;
        height = a.height;
      }
      const double share = blackShare(x, y, width, height);
      if (share < 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = watches_.find(name);
      // The name may have been forgotten while the lock was released, so it is found again before
      // its counts change.
      if (it == watches_.end()) continue;
      Look& l = it->second.look;
      ++l.samples;
      // A share of 0.6 counts as a black look, 0.59 does not.
      if (share >= kBlackShare) ++l.blackSamples;
      l.worstShare = std::max(l.worstShare, share);
    }
    // The sleep comes after the pass, so passes are periodMs plus the time a pass takes apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
  }
}

}  // namespace kelvotest
