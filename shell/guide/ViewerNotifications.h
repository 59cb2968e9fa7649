// The shell's handler of the viewer's notifications: the viewer's window, duration and position on
// the control bar, looping channel files started at the time of day, the end of a stream or of an
// advertisement, and the switch to a lower bitrate after repeated low-bandwidth notices.
#pragma once

#include <QObject>
#include <QTime>

#include <functional>

class Advertisements;
class ControlBarModel;
class ShellMessages;
class StopSequence;
class h264Player;
struct GuideState;

class ViewerNotifications : public QObject {
  Q_OBJECT
 public:
  // Low-bandwidth notices without a duration notice between them that make a switch.
  static constexpr int kNoticesPerSwitch = 2;
  // An on-demand title switched within its first seconds starts on the new server next time instead.
  static constexpr qint64 kRestartAfterSeconds = 5;

  ViewerNotifications(h264Player& viewer, GuideState& state, ControlBarModel& bar, Advertisements& ads,
                      StopSequence& stop, ShellMessages& messages, QObject* parent = nullptr);

  // The local time of day, replaceable by tests.
  void setClock(std::function<QTime()> clock) { clock_ = std::move(clock); }
  int lowBandwidthCount() const { return lowBandwidthCount_; }
  qint64 daySeconds() const { return daySeconds_; }

  // The selection's stream type ("vod", "iptv"), for restarts after a switch.
  void handle(quint64 message, qint64 wParam, qint64 lParam);
  // The viewer could not start, died without a notice or never opened its stream.
  void viewerLost(const QString& why);

 private:
  void onDuration(qint64 seconds);
  void onFinished();
  void onBandwidth(qint64 low);
  void restartLoopAtTimeOfDay();
  void endPlayback();

  h264Player& viewer_;
  GuideState& state_;
  ControlBarModel& bar_;
  Advertisements& ads_;
  StopSequence& stop_;
  ShellMessages& messages_;
  std::function<QTime()> clock_ = [] { return QTime::currentTime(); };
  int lowBandwidthCount_ = 0;
  qint64 daySeconds_ = 0;
};
