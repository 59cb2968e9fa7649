// The blocking loop: poll on the endpoint and on an eventfd that postQuit() writes, so a quit from
// another thread or a signal handler wakes it at once.
#include "winmsg/MessageLoop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace winmsg {

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "postQuit() must stay usable from a signal handler");

MessageLoop::MessageLoop(Endpoint& endpoint, WindowProcedure procedure)
    : endpoint_(endpoint), procedure_(std::move(procedure)), wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MessageLoop::~MessageLoop() {
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

void MessageLoop::postQuit(int code) {
  quitCode_ = code;
  quit_ = true;
  if (wakeFd_ >= 0) {
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
  }
}

int MessageLoop::run() {
  while (!quit_) {
    if (auto m = endpoint_.tryRead()) {
      if (m->message == WM_QUIT) {
        postQuit(static_cast<int>(m->wParam));
        break;
      }
      dispatch(*m);
      continue;
    }
    pollfd waits[2] = {{endpoint_.fd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    if (::poll(waits, wakeFd_ >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) {
      // Nothing can be read any more; without a working endpoint the window is gone for good.
      postQuit(-1);
    }
  }
  return quitCode_;
}

void MessageLoop::dispatch(const Message& message) {
  if (destroyed_) return;
  if (!procedure_ || !procedure_(message)) defaultProcedure(message);
}

void MessageLoop::defaultProcedure(const Message& message) {
  if (message.message == WM_CLOSE) destroy();
}

void MessageLoop::destroy() {
  if (destroyed_) return;
  destroyed_ = true;  // first, so a procedure that closes again on WM_DESTROY cannot recurse
  if (procedure_) procedure_(Message{WM_DESTROY, 0, 0});
}

}  // namespace winmsg
