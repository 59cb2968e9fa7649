// A private X desktop for tests: Xvfb, openbox, XTest input and the stacking order.
#include "tests/support/XDesktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace kelvotest {

namespace {

using Clock = std::chrono::steady_clock;

// Starting a server or a manager takes a second on a quiet machine; a loaded one takes longer.
constexpr auto kStartLimit = std::chrono::seconds(30);
// Lets the server and the manager act on one piece of input before the next arrives, as a person's
// hand would.
constexpr auto kInputPause = std::chrono::milliseconds(30);

// The child dies with the test, whatever ends the test. passFd, when given, reaches the child as
// descriptor 3.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display, int passFd = -1) {
  // The parent gets the child's pid, or -1 when fork fails. Only the child goes on below.
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // passFd is copied to 3 before stdio is redirected, so the child sees it there.
  if (passFd >= 0) ::dup2(passFd, 3);
  // The child's stdin, stdout and stderr all go to /dev/null, so its output never mixes with the
  // test's.
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  ::dup2(null, 1);
  ::dup2(null, 2);
  // Xvfb is spawned with an empty display, which leaves DISPLAY as inherited.
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // execvp needs a null-terminated argument array and searches PATH; a failed exec exits with 127.
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

// Sends SIGTERM, then checks up to 100 times at 20 ms (about 2 s), then SIGKILL and a blocking
// wait. pid ends at -1 either way, so a repeat call does nothing.
void stopChild(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// Lets callers write return fail(error, …); error may be null.
bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The values of a 32-bit property (windows, atoms, cardinals).
std::vector<unsigned long> longs(Display* dpy, ::Window w, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  // Asks for up to 1024 items of the given type. Xlib hands format-32 data back as an array of
  // long, hence the unsigned long view. A missing property, another type or another format gives
  // an empty vector.
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1024, False, type, &actual, &format, &count,
                         &after, &data) == Success &&
      data && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    out.assign(values, values + count);
  }
  if (data) XFree(data);
  return out;
}

// Replaces Xlib's default handler, which ends the process on an error such as a window that no
// longer exists.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }  // windows vanish while they are looked at

}  // namespace

// The manager is stopped while dpy_ is still open, because stopWindowManager uses it. Xvfb goes
// last, after its clients.
XDesktop::~XDesktop() {
  stopCompositor();
  stopWindowManager();
  if (dpy_) XCloseDisplay(dpy_);
  stopChild(xvfb_);
}

bool XDesktop::start(int width, int height, std::string* error) {
  int fds[2];
  // Xvfb's -displayfd writes into this pipe.
  if (::pipe(fds) != 0) return fail(error, "pipe failed");
  std::ostringstream screen;
  screen << width << "x" << height << "x24";
  // The server writes the display number it took to the descriptor, then a newline.
  const pid_t pid = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", screen.str(), "-nolisten", "tcp", "-noreset"}, "",
                          fds[1]);
  ::close(fds[1]);
  // Recorded before readiness is known, so the destructor stops the server even when start fails
  // later.
  xvfb_ = pid;
  std::string number;
  const auto deadline = Clock::now() + kStartLimit;
  // Reads until a newline or the deadline. For example "1\n" gives display ":1".
  while (Clock::now() < deadline && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[32];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    // End of file means Xvfb closed its end, typically by exiting.
    if (n <= 0) break;
    number.append(buf, std::size_t(n));
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) return fail(error, "Xvfb did not start (is the xvfb package installed?)");
  display_ = ":" + number.substr(0, number.find('\n'));
  dpy_ = XOpenDisplay(display_.c_str());
  if (!dpy_) return fail(error, "cannot open " + display_);
  int event = 0, errorBase = 0, major = 0, minor = 0;
  // The input methods depend on XTest.
  if (!XTestQueryExtension(dpy_, &event, &errorBase, &major, &minor)) return fail(error, "no XTest on " + display_);
  // Installed for the whole process once the display is usable.
  XSetErrorHandler(ignoreErrors);
  return true;
}

// Requires a successful start, since dpy_ is used. A running manager is kept as is.
bool XDesktop::startWindowManager(std::string* error) {
  if (wm_ > 0) return true;
  wm_ = spawn({"openbox", "--sm-disable"}, display_);
  const auto deadline = Clock::now() + kStartLimit;
  const ::Window root = DefaultRootWindow(dpy_);
  while (Clock::now() < deadline) {
    // A manager that follows the desktop standards names its check window on the root once it runs.
    if (!longs(dpy_, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) return true;
    // An openbox that exited is noticed early instead of waiting out the deadline.
    if (::waitpid(wm_, nullptr, WNOHANG) == wm_) {
      wm_ = -1;
      return fail(error, "openbox ended at once (is the openbox package installed?)");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // wm_ keeps the pid here, so managed() stays true and the destructor still stops it.
  return fail(error, "openbox did not announce itself");
}

void XDesktop::stopWindowManager() {
  if (wm_ <= 0) return;
  stopChild(wm_);
  if (!dpy_) return;
  // The manager's check window goes with it; a later start waits for its own.
  XDeleteProperty(dpy_, DefaultRootWindow(dpy_), XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False));
  // XSync makes the deletion reach the server before returning.
  XSync(dpy_, False);
}

bool XDesktop::startCompositor(std::string* error) {
  if (compositor_ > 0) return true;
  compositor_ = spawn({"xcompmgr"}, display_);
  // Readiness is ownership of the compositing selection for screen 0.
  const Atom selection = XInternAtom(dpy_, "_NET_WM_CM_S0", False);
  const auto deadline = Clock::now() + kStartLimit;
  while (Clock::now() < deadline) {
    if (XGetSelectionOwner(dpy_, selection) != None) return true;
    // A compositor that exited is noticed early; on a timeout compositor_ keeps the pid, as in
    // startWindowManager.
    if (::waitpid(compositor_, nullptr, WNOHANG) == compositor_) {
      compositor_ = -1;
      return fail(error, "xcompmgr ended at once (is the xcompmgr package installed?)");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fail(error, "xcompmgr did not take the compositing selection");
}

void XDesktop::stopCompositor() {
  if (compositor_ <= 0) return;
  stopChild(compositor_);
  if (dpy_) XSync(dpy_, False);
}

// XSync sends queued requests and waits until the server has handled them, then the pause gives
// clients time to react.
void XDesktop::flush() {
  XSync(dpy_, False);
  std::this_thread::sleep_for(kInputPause);
}

void XDesktop::moveTo(int x, int y) {
  // Screen -1 means the current screen.
  XTestFakeMotionEvent(dpy_, -1, x, y, CurrentTime);
  flush();
}

// Moving first makes the press land at (x, y). The sync sends the press before the release is
// issued.
void XDesktop::click(int x, int y, int button) {
  moveTo(x, y);
  XTestFakeButtonEvent(dpy_, unsigned(button), True, CurrentTime);
  XSync(dpy_, False);
  XTestFakeButtonEvent(dpy_, unsigned(button), False, CurrentTime);
  flush();
}

// Parts are split on '+'; "alt", "ctrl" and "shift" mean the left keys. Unknown names are dropped.
// Keys go down in order and up in reverse: "ctrl+shift+r" presses Control_L, Shift_L, r and
// releases r, Shift_L, Control_L.
void XDesktop::key(const std::string& chord) {
  std::vector<KeyCode> codes;
  std::stringstream parts(chord);
  std::string part;
  while (std::getline(parts, part, '+')) {
    std::string name = part;
    if (name == "alt") name = "Alt_L";
    else if (name == "ctrl") name = "Control_L";
    else if (name == "shift") name = "Shift_L";
    const KeySym sym = XStringToKeysym(name.c_str());
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy_, sym);
    if (code) codes.push_back(code);
  }
  for (KeyCode c : codes) XTestFakeKeyEvent(dpy_, c, True, CurrentTime);
  XSync(dpy_, False);
  for (auto it = codes.rbegin(); it != codes.rend(); ++it) XTestFakeKeyEvent(dpy_, *it, False, CurrentTime);
  flush();
}

void XDesktop::type(const std::string& text) {
  const KeyCode shift = XKeysymToKeycode(dpy_, XK_Shift_L);
  for (char c : text) {
    KeySym sym = NoSymbol;
    if (c == '\t') sym = XK_Tab;
    else if (c == '\n') sym = XK_Return;
    else sym = KeySym(static_cast<unsigned char>(c));  // Latin-1 keysyms are the characters themselves
    // Characters with no key on the current map are skipped.
    const KeyCode code = XKeysymToKeycode(dpy_, sym);
    if (!code) continue;
    // Shift is held when the key's unshifted symbol differs. For example 'A' maps to the key whose
    // unshifted symbol is 'a'.
    const bool shifted = XkbKeycodeToKeysym(dpy_, code, 0, 0) != sym;
    if (shifted) XTestFakeKeyEvent(dpy_, shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    if (shifted) XTestFakeKeyEvent(dpy_, shift, False, CurrentTime);
    flush();
  }
}

// Tries the UTF-8 _NET_WM_NAME first, then falls back to WM_NAME. The result is empty when neither
// is set.
std::string XDesktop::titleOf(unsigned long w) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_NAME", False), 0, 1024, False,
                         XInternAtom(dpy_, "UTF8_STRING", False), &actual, &format, &count, &after, &data) == Success &&
      data && format == 8)
    title.assign(reinterpret_cast<const char*>(data), count);
  if (data) XFree(data);
  if (!title.empty()) return title;
  char* name = nullptr;
  if (XFetchName(dpy_, w, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

unsigned long XDesktop::clientOf(unsigned long frame, int depth) {
  // A client is the window that carries WM_STATE (set by the manager), or, unmanaged, a window with a title.
  const Atom wmState = XInternAtom(dpy_, "WM_STATE", False);
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Asks for zero items only to test existence: actual is None when the property is absent.
  const bool has = XGetWindowProperty(dpy_, frame, wmState, 0, 0, False, AnyPropertyType, &actual, &format, &count,
                                      &after, &data) == Success &&
                   actual != None;
  if (data) XFree(data);
  if (has) return frame;
  // Searches depth first and returns the first match. Windows more than three levels below the
  // starting window are not examined.
  if (depth > 3) return 0;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  unsigned long found = 0;
  if (XQueryTree(dpy_, frame, &root, &parent, &children, &n))
    for (unsigned int i = 0; i < n && !found; ++i) found = clientOf(children[i], depth + 1);
  if (children) XFree(children);
  return found;
}

// XQueryTree lists the root's children bottom to top, and that is the order of the result. The
// geometry taken is the frame's.
std::vector<XDesktop::Window> XDesktop::stacking() {
  std::vector<Window> out;
  // XSync lets requests already sent take effect before the tree is read.
  XSync(dpy_, False);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &n)) return out;
  const Atom skip = XInternAtom(dpy_, "_NET_WM_STATE_SKIP_TASKBAR", False);
  const Atom normal = XInternAtom(dpy_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
  for (unsigned int i = 0; i < n; ++i) {
    XWindowAttributes a;
    // InputOnly windows are skipped.
    if (!XGetWindowAttributes(dpy_, children[i], &a) || a.c_class == InputOnly) continue;
    // Under a manager the root's children are frames, so the client is searched for inside them.
    // Without a manager each child is taken as the client.
    unsigned long client = managed() ? clientOf(children[i]) : children[i];
    if (!client) continue;
    Window w;
    w.id = client;
    w.frame = children[i];
    w.title = titleOf(client);
    if (!managed() && w.title.empty()) continue;  // the toolkit's own helper windows
    w.x = a.x;
    w.y = a.y;
    w.width = a.width;
    w.height = a.height;
    w.viewable = a.map_state == IsViewable;
    // skipTaskbar is true when any state atom is the skip-taskbar atom.
    for (unsigned long s : longs(dpy_, client, "_NET_WM_STATE", XA_ATOM)) w.skipTaskbar = w.skipTaskbar || s == skip;
    // The first type a manager of the standard knows decides (toolkits put vendor types before it).
    w.normalType = true;
    for (unsigned long type : longs(dpy_, client, "_NET_WM_WINDOW_TYPE", XA_ATOM)) {
      char* name = XGetAtomName(dpy_, type);
      const bool standard = name && std::strncmp(name, "_NET_WM_WINDOW_TYPE_", 20) == 0;
      if (name) XFree(name);
      if (!standard) continue;
      w.normalType = type == normal;
      break;
    }
    ::Window owner = 0;
    // Without a transient hint transientFor stays 0.
    if (XGetTransientForHint(dpy_, client, &owner)) w.transientFor = owner;
    const auto pid = longs(dpy_, client, "_NET_WM_PID", XA_CARDINAL);
    // The first cardinal is taken; 0 when the property is absent.
    w.pid = pid.empty() ? 0 : long(pid.front());
    out.push_back(w);
  }
  if (children) XFree(children);
  return out;
}

std::optional<XDesktop::Window> XDesktop::find(const std::string& title) {
  const auto all = stacking();
  // Walks from the top so the topmost match wins.
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (it->viewable && it->title == title) return *it;
  return std::nullopt;
}

std::vector<XDesktop::Window> XDesktop::windowsOf(pid_t pid) {
  std::vector<Window> out;
  // Windows without _NET_WM_PID have pid 0, so passing 0 returns them.
  for (const Window& w : stacking())
    if (w.viewable && w.pid == pid) out.push_back(w);
  return out;
}

// Only the topmost viewable window with the title is checked, and only its centre point against
// viewable windows above it. For example an 800×600 frame at (100, 50) is tested at (500, 350).
// false when no viewable window has the title.
bool XDesktop::onTop(const std::string& title) {
  const auto all = stacking();
  for (std::size_t i = all.size(); i-- > 0;) {
    if (!all[i].viewable || all[i].title != title) continue;
    const Window& w = all[i];
    const int cx = w.x + w.width / 2, cy = w.y + w.height / 2;
    for (std::size_t j = i + 1; j < all.size(); ++j)
      if (all[j].viewable && all[j].covers(cx, cy)) return false;
    return true;
  }
  return false;
}

std::string XDesktop::focusTitle() {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(dpy_, &focus, &revert);
  // Toolkits give the focus to a child of their window; its title lives on the top-level client.
  for (int depth = 0; focus && focus != PointerRoot && depth < 8; ++depth) {
    const std::string title = titleOf(focus);
    if (!title.empty()) return title;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy_, focus, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    // The climb stops at a child of the root, so an untitled top-level window gives an empty
    // result.
    if (parent == root) break;
    focus = parent;
  }
  return {};
}

}  // namespace kelvotest
