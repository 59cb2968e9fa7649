// Termination signals into the event loop through a socket pair (the only safe way out of a handler).
#include "shell/app/TerminationSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace {

int g_fds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int number) {
  // Any next one takes the default action: a player stuck in its exit can still be ended, and the
  // exit never runs twice (SIGTERM from the session, then Ctrl+C in its terminal).
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  for (int s : kSignals) ::sigaction(s, &fallback, nullptr);
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t n = ::write(g_fds[1], &byte, 1);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_fds) != 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(g_fds[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    unsigned char byte = 0;
    while (::read(g_fds[0], &byte, 1) == 1) {
      if (delivered_) continue;
      delivered_ = true;
      emit received(byte);
    }
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  // The others wait while one is handled: one arriving meanwhile finds the default action set.
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  for (int s : kSignals) std::signal(s, SIG_DFL);
  notifier_.reset();
  for (int& fd : g_fds) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}
