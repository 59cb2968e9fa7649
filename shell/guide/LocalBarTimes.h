// The control bar's times while the local player holds a title of the movie cache: elapsed and total,
// in the form the stream's times take, so both players' bars look and read alike.
#pragma once

#include <QObject>
#include <QTimer>

class ControlBarModel;
class PlayerAdaptor;

class LocalBarTimes : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTickMs = 500;  // the seconds change on the bar within half a second

  LocalBarTimes(PlayerAdaptor& local, ControlBarModel& bar, QObject* parent = nullptr);

  // One look at the local player: the times when it holds a title; nothing otherwise.
  void tick();

 private:
  PlayerAdaptor& local_;
  ControlBarModel& bar_;
  QTimer timer_;
};
