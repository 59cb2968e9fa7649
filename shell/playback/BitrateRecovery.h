// Steps a programme that was switched to a lower bitrate back up one server at a time after a
// quiet minute without a low-bandwidth notice. Off unless the subscriber turns it on: the switch
// it undoes was the service's own decision.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class ShellMessages;
class h264Player;
struct PlaybackState;

class BitrateRecovery : public QObject {
  Q_OBJECT
 public:

  BitrateRecovery(h264Player& viewer, PlaybackState& state, ShellMessages& messages, int quietMs,
                  QObject* parent = nullptr);

  void setEnabled(bool on);
  bool enabled() const { return enabled_; }
  // Starts the programme again on the (new) current server where it should: set by the notification handler.
  std::function<void()> restart;

  // The handler switched down to a lower server.
  void switchedDown();
  // A low-bandwidth notice came: the quiet minute starts again.
  void lowNotice();

 private:
  void stepUp();

  h264Player& viewer_;
  PlaybackState& state_;
  ShellMessages& messages_;
  QTimer quiet_;
  bool enabled_ = false;
  QString programme_;  // the streamed title the quiet minute belongs to
};
