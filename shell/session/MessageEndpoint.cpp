// The main window's posted-message endpoint: viewer notifications arrive here on the UI thread.
#include "shell/session/MessageEndpoint.h"

MessageEndpoint::MessageEndpoint(QObject* parent) : QObject(parent), endpoint_(winmsg::Endpoint::create()) {
  if (!endpoint_) return;
  notifier_ = std::make_unique<QSocketNotifier>(endpoint_->fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &MessageEndpoint::drain);
}

MessageEndpoint::~MessageEndpoint() = default;

void MessageEndpoint::drain() {
  if (!endpoint_) return;
  while (auto m = endpoint_->tryRead()) emit messageReceived(m->message, m->wParam, m->lParam);
}
