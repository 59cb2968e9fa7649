// The shell's handler of the viewer's notifications: the viewer's duration and position, looping
// channel files started at the time of day, the end of a stream or of an advertisement, the switch
// to a lower bitrate after repeated low-bandwidth notices (and back up when that is turned on), and
// a broken programme stream handed to the reconnect before the stop sequence.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>

class Advertisements;
class BitrateRecovery;
class DesktopNotifier;
class StreamReconnect;
class ShellMessages;
class StopSequence;
class h264Player;
struct PlaybackState;

class ViewerNotifications : public QObject {
  Q_OBJECT
 public:
  // Low-bandwidth notices without a duration notice between them that make a switch.
  static constexpr int kNoticesPerSwitch = 2;
  // An on-demand title switched within its first seconds starts on the new server next time instead.
  static constexpr qint64 kRestartAfterSeconds = 5;

  // Takes over the reconnect's and the recovery's restarts: both start the programme again here.
  ViewerNotifications(h264Player& viewer, PlaybackState& state, Advertisements& ads,
                      StopSequence& stop, StreamReconnect& reconnect, BitrateRecovery& recovery,
                      ShellMessages& messages, DesktopNotifier& desktop, QObject* parent = nullptr);

  // The local time of day, replaceable by tests.
  void setClock(std::function<QTime()> clock) { clock_ = std::move(clock); }
  int lowBandwidthCount() const { return lowBandwidthCount_; }
  qint64 daySeconds() const { return daySeconds_; }

  // Starts the programme again on the current server: a looping file at the time of day, an
  // on-demand title at this position (0: its beginning), a live channel as it is now.
  void restartOnCurrentServer(qint64 position);
  // Where a looping channel file starts now when an earlier run of this session learnt its length
  // (nullopt: unknown, so its first viewer plays from the beginning until its length is reported
  // and a second one starts at the time of day). Zapping back to such a channel starts one viewer.
  std::optional<qint64> timeOfDayStart(const QString& address);

  void handle(quint64 message, qint64 wParam, qint64 lParam);
  // The viewer could not start, died without a notice or never opened its stream.
  void viewerLost(const QString& why);

 private:
  void onDuration(qint64 seconds);
  void onFinished();
  void onBandwidth(qint64 low);
  void restartLoopAtTimeOfDay();
  // The seconds since midnight now, kept for the tests, and where a file of that length is then.
  qint64 loopPosition(qint64 length);
  void endPlayback();
  void streamBroke(const QString& why);

  h264Player& viewer_;
  PlaybackState& state_;
  Advertisements& ads_;
  StopSequence& stop_;
  StreamReconnect& reconnect_;
  BitrateRecovery& recovery_;
  ShellMessages& messages_;
  DesktopNotifier& desktop_;
  std::function<QTime()> clock_ = [] { return QTime::currentTime(); };
  int lowBandwidthCount_ = 0;
  qint64 daySeconds_ = 0;
  // Lengths of the looping files played so far, by address.
  QHash<QString, qint64> loopLengths_;
  // The last start made at the time of day from a known length: its viewer needs no restart when
  // it reports that same length.
  struct TimeOfDayStart {
    QString address;
    qint64 length = 0;
    qint64 position = -1;
  } timeOfDayStart_;
};
