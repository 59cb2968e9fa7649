// The viewer launcher: starts kelvo-player1 for one stream, sends it commands, ends it to pause,
// stop or switch, and hands its notifications on. Each start gets a notification endpoint of its
// own, so nothing an ended viewer posted late can be taken for the new one's.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "shell/playback/ViewerSpawner.h"
#include "winmsg/Endpoint.h"

class MessageEndpoint;
class PlaybackWindow;

class h264Player : public QObject {
  Q_OBJECT
 public:
  enum class Status { Nothing = 0, Playing = 1, Stopped = 2, Paused = 3 };
  Q_ENUM(Status)

  // A viewer that has not opened its stream this long after its start is taken as failed.
  static constexpr int kOpenLimitMs = 20000;
  // A held picture goes at the latest this long after the next viewer opened its stream (a little
  // over the viewer's 5 s prebuffer).
  static constexpr int kHeldPictureLimitMs = 6000;
  // The executable beside the shell's own.
  static QString defaultViewerProgram();

  h264Player(ViewerSpawner& process, PlaybackWindow& window, QObject* parent = nullptr);
  ~h264Player() override;

  // The X11 window the viewer draws into (the picture area).
  void setRegionToShown(quint64 windowId) { regionToShown_ = windowId; }
  void setViewerProgram(const QString& path) { program_ = path; }
  // Readies the first viewer's start before anything plays (a viewer standing by with the
  // environment the starts will have).
  void prepareViewer();

  Status PlayerCurrentStatus() const { return status_; }
  qint64 duration() const { return duration_; }
  void setDuration(qint64 seconds) { duration_ = seconds; }
  qint64 currentPosition() const { return currentPosition_; }
  void setCurrentPosition(qint64 seconds) { currentPosition_ = seconds; }
  // The viewer's message window, from its start notice; 0 while unknown.
  winmsg::Handle viewerWindow() const { return viewerWindow_; }
  void setController(winmsg::Handle h) { viewerWindow_ = h; }
  bool isFullScreen() const { return isFullScreen_; }
  QString currentUrl() const { return currentUrl_; }
  // The position the running viewer was started at (0 for its beginning).
  qint64 startPosition() const { return startPosition_; }
  // Where the running viewer posts its notifications (0 when none runs); tests post here.
  winmsg::Handle notificationHandle() const;
  // Counts the starts; a notification handler keeps it to know that a restart it planned is still wanted.
  quint64 runNumber() const { return run_; }

  void loadContentEx(const QString& url, qint64 sec);
  void loadContent(const QString& url);
  void unloadContent();
  void stopPlaying();
  void pausePlaying();
  void playPause();
  void fastforward();
  void rewind();
  void fullScreen();
  void normalScreen();
  void taggleFullScreen();

  // The sound every viewer plays at: posted to the running viewer now (its picture shows the level
  // when show is set) and to every viewer after its start, before its sound begins.
  void setVolume(int level, bool muted, bool show);
  int volume() const { return volume_; }
  bool muted() const { return muted_; }
  // The statistics block on the picture, kept on across viewer starts.
  void setStatistics(bool on);
  bool statistics() const { return statistics_; }
  // The channel number typed so far on the running viewer's picture; 0 digits takes it off.
  void showChannelDigits(int number, int digits);

  // A live channel the running viewer keeps in its timeshift store (it said so): pause keeps the
  // viewer and its picture, and the store's keys work.
  bool timeshiftAvailable() const { return timeshift_; }
  bool timeshiftPaused() const { return timeshift_ && status_ == Status::Paused; }
  // The programme's pictures are on the screen: it plays, or it is paused in the timeshift store
  // (the viewer holds its picture and still takes the channel keys).
  bool onScreen() const { return status_ == Status::Playing || timeshiftPaused(); }
  // How far behind live the picture is, the span stored behind the live point, the picture's place
  // in that span (milliseconds, from the viewer's latest notices).
  qint64 behindLiveMs() const { return behindLiveMs_; }
  qint64 storedSpanMs() const { return storedSpanMs_; }
  qint64 storedPositionMs() const { return storedPositionMs_; }
  // A step within the store (negative: back), and back to the live point.
  void timeshiftStep(int seconds);
  void backToLive();
  // Where each viewer, as it starts, may record its live channel (the movie cache folder).
  std::function<QString()> recordingFolder;
  // The folder the running viewer was given for recordings at its start (empty: none, or unknown).
  QString viewerRecordingFolder() const { return viewerRecordingFolder_; }
  // The running viewer records its live channel into that folder's working file of the number
  // (winmsg::recordingWorkingName), or stops; false when no viewer runs to ask.
  bool startRecording(qint64 number);
  bool stopRecording();

 signals:
  // One notification of the running viewer, in arrival order.
  void notification(quint64 message, qint64 wParam, qint64 lParam);
  // The viewer could not be started, died without a notice, or never opened its stream.
  void viewerLost(const QString& why);
  void statusChanged(h264Player::Status status);
  // The timeshift store came or went with a viewer.
  void timeshiftAvailabilityChanged(bool available);

 private:
  void start(const QString& url, qint64 sec, bool withPosition);
  void launchPending();
  // What every viewer's environment carries (the recording folder).
  void setViewerEnvironment();
  void endRun();
  void retireEndpoint();
  void setStatus(Status s);
  void onEnded(bool requested);
  void onMessage(quint64 message, qint64 wParam, qint64 lParam);
  void postVolume(bool show);
  void setTimeshift(bool available);

  ViewerSpawner& process_;
  PlaybackWindow& window_;
  QString program_;
  quint64 regionToShown_ = 0;
  Status status_ = Status::Nothing;
  qint64 duration_ = 0;
  qint64 currentPosition_ = 0;
  winmsg::Handle viewerWindow_ = 0;
  bool isFullScreen_ = false;
  QString currentUrl_, savedUrl_;
  qint64 savedPosition_ = 0;
  qint64 startPosition_ = 0;
  int volume_ = 100;
  bool muted_ = false;
  bool statistics_ = false;
  bool timeshift_ = false;
  qint64 behindLiveMs_ = 0;
  qint64 storedSpanMs_ = 0;
  qint64 storedPositionMs_ = 0;

  // The run being started or running: its endpoint, arguments and what it has said so far.
  std::unique_ptr<MessageEndpoint> endpoint_;
  QStringList pendingArguments_;
  bool pendingLaunch_ = false;
  bool opened_ = false;   // WM_VIEWER_ACTIVE 1 came
  bool ended_ = false;    // finished, stream ended or its last message came
  quint64 run_ = 0;
  QTimer openWatch_;
  QString viewerRecordingFolder_;
};
