// A private X desktop for tests that check what a person sees: an Xvfb of its own, optionally a
// window manager, real input through XTest, and the screen as the X server holds it (stacking
// order, focus).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace kelvotest {

class XDesktop {
 public:
  // A client window as the X server and the window manager see it.
  struct Window {
    unsigned long id = 0;      // the client's own window
    unsigned long frame = 0;   // the child of the root that holds it (the client itself when unmanaged)
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;  // the frame's place on the screen
    bool viewable = false;
    bool skipTaskbar = false;     // asked to stay off the taskbar (_NET_WM_STATE_SKIP_TASKBAR)
    bool normalType = true;       // _NET_WM_WINDOW_TYPE is normal or unset
    unsigned long transientFor = 0;
    long pid = 0;                 // _NET_WM_PID, 0 when unset

    // What a taskbar lists: a normal window of its own, not a transient, not asking to be left out.
    bool inTaskbar() const { return viewable && normalType && !skipTaskbar && transientFor == 0; }
    bool covers(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
  };

  XDesktop() = default;
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  // Starts the X server (":N", picked by the server itself); false with the reason in error.
  bool start(int width, int height, std::string* error);
  const std::string& display() const { return display_; }

  // openbox on this display, ready once it has announced itself on the root window.
  bool startWindowManager(std::string* error);
  void stopWindowManager();
  bool managed() const { return wm_ > 0; }

  // A compositing manager (xcompmgr) on this display, ready once it owns _NET_WM_CM_S0: windows
  // are then drawn off the screen and translucency is seen.
  bool startCompositor(std::string* error);
  void stopCompositor();

  // Real input, as a person's mouse and keyboard give it.
  void moveTo(int x, int y);
  void click(int x, int y, int button = 1);
  // One chord: "alt+F4", "Next", "ctrl+shift+r" (key names as X spells them).
  void key(const std::string& chord);
  // Types text key by key; '\t' and '\n' are Tab and Return.
  void type(const std::string& text);

  // Every client window, bottom to top of the stacking order.
  std::vector<Window> stacking();
  // The topmost viewable client with this title.
  std::optional<Window> find(const std::string& title);
  // Every viewable client window of that process.
  std::vector<Window> windowsOf(pid_t pid);
  // The window is viewable and no viewable window above it covers any of its middle.
  bool onTop(const std::string& title);
  // The title of the client window that holds the keyboard focus (empty when none does).
  std::string focusTitle();

 private:
  std::string titleOf(unsigned long w);
  unsigned long clientOf(unsigned long frame, int depth = 0);
  void flush();

  pid_t xvfb_ = -1;
  pid_t wm_ = -1;
  pid_t compositor_ = -1;
  std::string display_;
  Display* dpy_ = nullptr;
};

}  // namespace kelvotest
