// The viewer child on QProcess: ended with SIGTERM (it closes its sound device cleanly) and killed
// if it has not gone after a grace period. Once a viewer has started, a spare one stands by
// (`--standby`, its start-up done) and the next start hands it its arguments instead of starting
// a process.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <memory>

#include "shell/playback/ViewerSpawner.h"

class WarmViewerSpawner : public ViewerSpawner {
  Q_OBJECT
 public:
  // The viewer gets this long to end by itself before it is killed.
  static constexpr int kGraceMs = 2000;
  // The spare starts this long after a viewer, so that its own start-up does not slow that one's
  // (whose first picture comes within about a third of a second), yet stands ready for a
  // subscriber stepping through the channels about once a second.
  static constexpr int kSpareDelayMs = 500;

  explicit WarmViewerSpawner(QObject* parent = nullptr);
  ~WarmViewerSpawner() override;

  void start(const QString& program, const QStringList& arguments) override;
  void stop() override;
  bool isRunning() const override { return running_; }
  void setEnvironmentValue(const QString& name, const QString& value) override;
  // The current viewer's process (0 before the first start).
  qint64 processId() const { return process_ ? process_->processId() : 0; }
  // The spare's process while one stands by, else 0: a spare is not a viewer.
  qint64 spareProcessId() const;
  void standBy(const QString& program) override;
  void acknowledged() override;
  // The spare goes and no other is started: the player is exiting.
  void endSpares();

 private:
  struct Spare {
    std::unique_ptr<QProcess> process;
    QString program;
    QProcessEnvironment environment;
  };
  // The next starts' environment: the shell's own unless a value was set.
  QProcessEnvironment environment() const;
  std::unique_ptr<QProcess> makeProcess();
  bool takeSpare(const QString& program, const QStringList& arguments);
  void startCold(const QString& program, const QStringList& arguments);
  void startSpare();
  void dropSpare();
  // Lets go of a process that is no longer the viewer nor the spare; it is killed if it still runs.
  static void discard(std::unique_ptr<QProcess> process);

  std::unique_ptr<QProcess> process_;
  Spare spare_;
  QProcessEnvironment environment_;  // empty: the shell's own at each start
  QString workingDirectory_;
  QString program_;  // of the last start: the spare's program
  // The arguments handed to a spare that has not been heard from yet: should it turn out dead
  // (gone between the check that it runs and its use), they go to a cold start instead.
  QStringList handedToSpare_;
  QTimer kill_;
  QTimer spareDue_;
  bool running_ = false;
  bool stopRequested_ = false;
  bool sparesEnded_ = false;
};
