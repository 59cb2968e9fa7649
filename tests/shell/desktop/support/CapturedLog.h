// Collects the program's log lines while it lives, so a test can tell how much was said.
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kelvotest {

class CapturedLog {
 public:
  CapturedLog() {
    QMutexLocker lock(&mutex());
    lines().clear();
    previous_ = qInstallMessageHandler(&CapturedLog::record);
  }
  ~CapturedLog() { qInstallMessageHandler(previous_); }
  CapturedLog(const CapturedLog&) = delete;
  CapturedLog& operator=(const CapturedLog&) = delete;

  // The lines so far that start with prefix.
  QStringList startingWith(const QString& prefix) const {
    QMutexLocker lock(&mutex());
    return lines().filter(QRegularExpression("^" + QRegularExpression::escape(prefix)));
  }

 private:
  static void record(QtMsgType, const QMessageLogContext&, const QString& text) {
    QMutexLocker lock(&mutex());
    lines() << text;
  }
  static QMutex& mutex() {
    static QMutex m;
    return m;
  }
  static QStringList& lines() {
    static QStringList l;
    return l;
  }

  QtMessageHandler previous_ = nullptr;
};

}  // namespace kelvotest
