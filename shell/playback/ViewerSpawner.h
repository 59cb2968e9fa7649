// The viewer child process as the launcher sees it: started with its arguments, ended on request,
// and reporting when it is gone.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class ViewerSpawner : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // Starts the program; failedToStart follows when it cannot run.
  virtual void start(const QString& program, const QStringList& arguments) = 0;
  // Asks the child to end (and makes sure it does); ended follows once it is gone.
  virtual void stop() = 0;
  // Makes the first start of `program` as quick as the later ones (a viewer standing by), without
  // starting a viewer.
  virtual void standBy(const QString& program) { (void)program; }
  // The viewer of the last start was heard from (its first notice): it has its arguments, and an
  // end from now on is its own.
  virtual void acknowledged() {}
  // True from start until ended or failedToStart.
  virtual bool isRunning() const = 0;
  // A variable of the next starts' environment (an empty value removes it).
  virtual void setEnvironmentValue(const QString& name, const QString& value) {
    (void)name;
    (void)value;
  }

 signals:
  void failedToStart(const QString& why);
  // The child is gone; requested is true when stop() asked for it.
  void ended(bool requested);
};
