// The main window's posted-message endpoint: viewer notifications arrive here on the UI thread.
#include "shell/session/MessageEndpoint.h"

#include <QPointer>

MessageEndpoint::MessageEndpoint(QObject* parent) : QObject(parent), endpoint_(winmsg::Endpoint::create()) {
  if (!endpoint_) return;
  notifier_ = std::make_unique<QSocketNotifier>(endpoint_->fd(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &MessageEndpoint::drain);
}

MessageEndpoint::~MessageEndpoint() = default;

void MessageEndpoint::drain() {
  // A receiver may let go of this endpoint in reaction to a message: stop reading then.
  const QPointer<MessageEndpoint> self(this);
  while (self && endpoint_) {
    const auto m = endpoint_->tryRead();
    if (!m) break;
    emit messageReceived(m->message, m->wParam, m->lParam);
  }
}
