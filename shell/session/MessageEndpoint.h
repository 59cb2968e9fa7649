// The main window's posted-message endpoint: viewer notifications arrive here on the UI thread.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

#include "winmsg/Endpoint.h"

class MessageEndpoint : public QObject {
  Q_OBJECT
 public:
  explicit MessageEndpoint(QObject* parent = nullptr);
  ~MessageEndpoint() override;

  // False when no endpoint could be made (the shell then runs without viewer notifications).
  bool isValid() const { return endpoint_ != nullptr; }
  // The handle the viewer is given on its command line; 0 when invalid.
  winmsg::Handle handle() const { return endpoint_ ? endpoint_->handle() : 0; }
  // Dispatches every message already waiting, now (before deciding that a sender went silent).
  void drain();

 signals:
  // One posted message, dispatched in arrival order.
  void messageReceived(quint64 message, qint64 wParam, qint64 lParam);

 private:
  std::unique_ptr<winmsg::Endpoint> endpoint_;
  std::unique_ptr<QSocketNotifier> notifier_;
};
