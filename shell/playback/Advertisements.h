// Advertisements of an on-demand title: armed when the title starts, started by the advertisement
// timer in place of the programme, and ended by the viewer's finished notice, which hands back to
// the programme (from its start after a pre-roll, at the interrupted position after an interval).
#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "shell/session/ExtTimer.h"

class ControlBarModel;
class h264Player;
struct PlaybackState;

class Advertisements : public QObject {
  Q_OBJECT
 public:
  // localPlayerHasItem: no advertisement starts while the local player holds a title.
  Advertisements(PlaybackState& state, h264Player& viewer, ControlBarModel& bar, std::function<bool()> localPlayerHasItem,
                 QObject* parent = nullptr);

  // adtimer1.
  ExtTimer& timer() { return adtimer1_; }

  // At the start of every streamed title on the RVS path, after the feed's values and the record
  // of what plays were set.
  void arm();
  // The viewer finished a stream while advertisements are armed: true when it was an advertisement
  // and the programme was handed back (from its start after a pre-roll, at the interrupted position
  // after an interval advertisement).
  bool finished(qint64 finishedDuration);

 signals:
  // An advertisement started or ended, or the title's were armed.
  void changed();

 private:
  void onTimer();
  void restartInterval();

  PlaybackState& state_;
  h264Player& viewer_;
  ControlBarModel& bar_;
  std::function<bool()> localPlayerHasItem_;
  ExtTimer adtimer1_;
};
