// Looks at the screen as the X server shows it, every few tens of milliseconds on a thread of its
// own (its own connection), so what is on the screen for a moment between two events of the
// program under test is seen too: black boxes where a window is mapped before it is painted, a
// picture area that goes black.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

typedef struct _XDisplay Display;

namespace kelvotest {

class XScreenSampler {
 public:
  // A point no channel of which is brighter than this is black (the guide's darkest blue is not).
  static constexpr int kBlack = 8;
  // A look is black when at least this share of its points is.
  static constexpr double kBlackShare = 0.6;

  struct Look {
    int samples = 0;        // looks taken while the window was viewable (or at the area)
    int blackSamples = 0;   // of them, looks that were black
    double worstShare = 0;  // the largest share of black points seen in one look
  };

  XScreenSampler(const std::string& display, int periodMs);
  ~XScreenSampler();
  XScreenSampler(const XScreenSampler&) = delete;
  XScreenSampler& operator=(const XScreenSampler&) = delete;

  bool ok() const { return dpy_ != nullptr; }
  // Looks at a window wherever it is on the screen, while it is viewable.
  void watchWindow(const std::string& name, unsigned long window);
  // Looks at a fixed part of the screen all the time.
  void watchArea(const std::string& name, int x, int y, int width, int height);
  void forget(const std::string& name);
  // What was seen since the name was first watched.
  Look look(const std::string& name);

 private:
  struct Watch {
    unsigned long window = 0;
    int x = 0, y = 0, width = 0, height = 0;
    Look look;
  };
  void run(int periodMs);
  // The share of black points in that part of the screen; below 0 when it could not be read.
  double blackShare(int x, int y, int width, int height);

  Display* dpy_ = nullptr;
  std::mutex mutex_;
  std::map<std::string, Watch> watches_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace kelvotest
