// The message window of a program: its endpoint, a window procedure, default processing and a
// blocking loop that runs until the quit message.
#pragma once

#include <atomic>
#include <functional>

#include "winmsg/Endpoint.h"

namespace winmsg {

class MessageLoop {
 public:
  // Returns true when it handled the message; false asks for default processing.
  using WindowProcedure = std::function<bool(const Message&)>;

  // The endpoint must outlive the loop.
  MessageLoop(Endpoint& endpoint, WindowProcedure procedure);
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  Handle handle() const { return endpoint_.handle(); }

  // Reads and dispatches messages until the quit message; returns its code. A WM_QUIT datagram
  // ends the loop too, with its wParam as the code.
  int run();
  // Ends run() with this code, now or as soon as it starts. Safe from any thread and from a
  // signal handler.
  void postQuit(int code);
  bool quitPosted() const { return quit_; }

  // Hands one message to the window procedure, then to default processing when it declines.
  // Messages to a destroyed window are dropped.
  void dispatch(const Message& message);
  // Default processing: WM_CLOSE destroys the window; everything else is ignored.
  void defaultProcedure(const Message& message);
  // The window procedure receives WM_DESTROY; from then on no message reaches it.
  void destroy();
  bool destroyed() const { return destroyed_; }

 private:
  Endpoint& endpoint_;
  WindowProcedure procedure_;
  int wakeFd_;
  std::atomic<bool> quit_{false};
  std::atomic<int> quitCode_{0};
  bool destroyed_ = false;
};

}  // namespace winmsg
