// The shell's side of recording the live channel that plays: it names the file, refuses below the
// movie cache's low-space mark, asks the viewer, gives the file its name once the viewer made it,
// keeps its state and length for the bar, and hands the finished recording to the library.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

#include "shell/library/MediaInfo.h"
#include "shell/playback/PlaybackSnapshot.h"

class DesktopNotifier;
class ShellMessages;
class h264Player;

class ChannelRecording : public QObject {
  Q_OBJECT
 public:
  using State = PlaybackSnapshot::RecordingStage;

  // The viewer answers a request once it knows the channel's streams, within a second or two of
  // its start; one silent this long will not answer (it cannot record the channel's streams).
  static constexpr int kAnswerWaitMs = 8000;

  struct Hooks {
    std::function<QString()> mediaPath;                    // the movie cache folder, ending in "/"
    std::function<qint64(const QString& folder)> freeBytes;  // negative: unknown
    std::function<const MediaInfo&()> playing;             // what the viewer plays
    std::function<bool()> liveChannelPlaying;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    int answerWaitMs = kAnswerWaitMs;
    // Starts the channel's viewer again as a reconnect does: a viewer started before the movie
    // cache moved would record into the old folder. Unset: such a recording is refused instead.
    std::function<void()> restartViewer;
  };

  ChannelRecording(h264Player& viewer, ShellMessages& messages, DesktopNotifier& desktop, Hooks hooks,
                   QObject* parent = nullptr);

  // Ctrl+R and the bar's button: starts recording the live channel, or stops the recording (a
  // request the viewer has not answered yet is cancelled).
  void toggle();
  void stop();
  // Nothing of the recording is kept (its file is being deleted, or a request not answered yet is
  // called off): the viewer stops writing it.
  void discard();
  State state() const { return state_; }
  // The file of the recording under way (its final name once the viewer made it).
  QString filePath() const { return finalPath_; }
  qint64 lengthMs() const { return lengthMs_; }

  static QString lowSpaceText();
  static QString notLiveText();
  static QString noAnswerText();
  static QString movedCacheText();
  // The disk filled (or another write failed) before anything was recorded.
  static QString nothingRecordedText(bool diskFull);

 signals:
  void stateChanged(ChannelRecording::State state);
  // A recording ended with a file worth keeping (by request, with the viewer, or at a full disk);
  // `told`: the subscriber was already told where it is kept.
  void finished(const MediaInfo& recording, bool told);

 private:
  void start();
  // Asks the viewer of this run to record; false (said) when it cannot be asked.
  bool ask();
  void giveUp();
  void onNotice(quint64 message, qint64 wParam, qint64 lParam);
  void onViewerStatus();
  // The viewer's file takes its name, if it has not yet.
  void nameFile();
  void end(bool keep, bool told = false);
  void setState(State s);

  h264Player& viewer_;
  ShellMessages& messages_;
  DesktopNotifier& desktop_;
  Hooks hooks_;
  State state_ = State::Off;
  quint64 run_ = 0;
  qint64 number_ = 0;
  QString hiddenPath_;
  QString finalPath_;
  QString name_;
  qint64 lengthMs_ = 0;
  QTimer answerWait_;
  // The viewer is being started again for the recording: asked once it is up.
  bool awaitingViewer_ = false;
  bool restarting_ = false;
};
