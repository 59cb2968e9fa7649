// SIGTERM, SIGINT and SIGHUP (the session ending, a terminal's Ctrl+C, a closed terminal) turned
// into a Qt signal, so the player ends through its own exit instead of being cut off.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  // One per process: the handlers write to this object's socket.
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  // The first termination signal, once; any second one (of any of the three) ends the process at
  // once (the default action), so an exit that hangs can still be stopped.
  void received(int signalNumber);

 private:
  std::unique_ptr<QSocketNotifier> notifier_;
  bool delivered_ = false;
};
