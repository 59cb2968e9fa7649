// The one owner of what the stream viewer plays, and the only door to it: everyone else reads one
// PlaybackSnapshot, listens to `changed`, and asks with a verb. The viewer launcher and the parts
// that follow it (notifications, advertisements, reconnect, bitrate recovery, timeshift, recording,
// the stop sequence) are the floor's own, built in PlaybackFloor.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "shell/playback/PlaybackSnapshot.h"
#include "shell/playback/Programme.h"
#include "shell/playback/ReconnectSchedule.h"

class ControlBarModel;
class DesktopNotifier;
class GuideView;
class PlaybackWindow;
class ShellMessages;
class ViewerSpawner;
struct PlaybackFloor;

class StreamPlayback : public QObject {
  Q_OBJECT
 public:
  struct Options {
    // The viewer program; empty for the one beside the shell.
    QString viewerProgram;
    // The X11 window the viewer draws into (0: none, as in tests).
    quint64 pictureWindow = 0;
    // A broken programme stream is tried again on this schedule before the stop sequence runs.
    ReconnectSchedule reconnect;
    // Step back up to a higher bitrate after a quiet spell (the subscriber's opt-in).
    bool bitrateBackUp = false;
    // Long enough that a link which is only just coping does not bounce between two servers.
    static constexpr int kBitrateQuietMs = 60000;
    int bitrateQuietMs = kBitrateQuietMs;
  };

  // What the floor needs of the shell around it, all there for its whole life.
  struct Parts {
    ViewerSpawner& process;
    PlaybackWindow& window;
    GuideView& guide;
    ShellMessages& messages;
    // The desktop's notifications, for what happens while the player is not in front.
    DesktopNotifier& desktop;
    ControlBarModel& bar;
    // The local player holds a title: no advertisement starts then, and the snapshot says so.
    std::function<bool()> localPlayerHasItem;
    // The movie cache folder (ending in "/"), where recordings go; its free bytes (negative: unknown).
    std::function<QString()> mediaPath;
    std::function<qint64(const QString& folder)> freeBytes;
  };

  StreamPlayback(Parts parts, Options options, QObject* parent = nullptr);
  ~StreamPlayback() override;

  PlaybackSnapshot snapshot() const;

  // ---- what plays ----
  // Commits the programme (its servers, advertisements and the record of what plays, all at once)
  // and starts it: at resumeAt seconds, or from its start (a looping channel at the time of day).
  void play(const Programme& programme, std::optional<qint64> resumeAt = std::nullopt);
  // A web stream goes to the local player: the viewer stops, and the stream is what played last.
  void handOverToWebStream(const QString& title, const QString& address);
  // The local player starts a title: the viewer's programme ends, the guide stays as it is.
  void yieldToLocalPlayer();
  // Readies the first viewer's start before anything plays (again after the movie cache moved).
  void prepareViewer();

  // ---- transport ----
  void pause();
  void resume();
  void fastForward();
  void rewind();
  // Stop: what plays ends and the guide comes back.
  void stop();
  // The shell exits: the viewer ends (a recording under way is finished by it).
  void shutDown();
  // Within a live channel's store: a step (negative: back), a place on the slider (seconds from the
  // oldest part), the live point; and Left, Right and End (Qt key codes; true when one did something).
  void step(int seconds);
  // seekInStore is false when there is no store or the picture is at that place already.
  bool seekInStore(int secondsFromOldest);
  void backToLive();
  bool timeshiftKey(int qtKey);

  // ---- recording ----
  // Ctrl+R and the bar's button: records the live channel, or stops (or calls off) the recording.
  void toggleRecording();
  // The recording's file is being deleted: the viewer stops writing it and nothing of it is kept.
  void discardRecording();

  // ---- the picture ----
  void toggleFullScreen();
  void leaveFullScreen();
  void toggleStatistics();
  // The channel number typed so far, on the running viewer's picture; 0 digits takes it off.
  void showChannelDigits(int number, int digits);
  // The sound every viewer plays at (shown on the picture when show is set).
  void setSound(int level, bool muted, bool show);
  // The picture area changed size: true when it should take the keyboard focus (a programme is on
  // the screen).
  bool pictureResized();

  // For the floor's own tests: its parts (PlaybackFloor.h is the floor's, no one else's).
  PlaybackFloor& floor() { return *floor_; }

 signals:
  // The snapshot may differ from the last one read.
  void changed();
  // A recording ended with a file worth keeping; `told`: the subscriber was already told where.
  void recordingFinished(const MediaInfo& recording, bool told);
  // The picture jumped: a step, a place or the live point in the store (milliseconds from its
  // oldest part, where the viewer is asked to land), or a title started at a place (from its start).
  void jumped(qint64 positionMs);

 private:
  // The bar shows what the offer of the new snapshot says of timeshift, recording and advertisement.
  void showOnBar();

  std::unique_ptr<PlaybackFloor> floor_;
  ControlBarModel& bar_;
  std::function<bool()> localHasItem_;
};
