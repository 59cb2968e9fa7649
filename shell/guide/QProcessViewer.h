// The viewer child on QProcess: ended with SIGTERM (it closes its sound device cleanly) and killed
// if it has not gone after a grace period.
#pragma once

#include <QProcess>
#include <QTimer>

#include "shell/guide/ViewerProcess.h"

class QProcessViewer : public ViewerProcess {
  Q_OBJECT
 public:
  // The viewer gets this long to end by itself before it is killed.
  static constexpr int kGraceMs = 2000;

  explicit QProcessViewer(QObject* parent = nullptr);
  ~QProcessViewer() override;

  void start(const QString& program, const QStringList& arguments) override;
  void stop() override;
  bool isRunning() const override { return running_; }
  void setEnvironmentValue(const QString& name, const QString& value) override;
  qint64 processId() const { return process_.processId(); }

 private:
  QProcess process_;
  QTimer kill_;
  bool running_ = false;
  bool stopRequested_ = false;
};
