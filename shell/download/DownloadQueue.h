// The guide's download queue: titles wait here for the FTP engine, one downloads at a time with its
// progress on the guide's panel, and the subscriber can cancel it, preview it or delete a finished one.
#pragma once

#include <QList>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "shell/library/DownloadQueueTitles.h"
#include "shell/library/MediaInfo.h"
#include "shell/model/DesktopNotifier.h"

class GuidePanelModel;
class PlayerProperties;
class Quorvex;
class ShellMessages;

// What the queue needs from the rest of the shell. An unset hook answers false or does nothing.
struct DownloadQueueHooks {
  // The guide form is showing (progress is only recomputed while it is).
  std::function<bool()> guideVisible;
  // Local playback fills the screen (the completion message then stays away).
  std::function<bool()> localFullScreen;
  // The guide's current selection.
  std::function<MediaInfo()> currentSelection;
  // Plays the current selection through the play flow's downloaded-file branch.
  std::function<void()> playCurrentSelection;
  // Shows the main window and hides the guide form.
  std::function<void()> showMainWindow;
  // The local player has the file at this path loaded.
  std::function<bool(const QString& path)> isFileLoaded;
  // Unloads the local player's file.
  std::function<void()> unloadLocalPlayer;
};

class DownloadQueue : public QObject {
  Q_OBJECT
 public:
  // Below this share a preview would run into the end of the data at once.
  static constexpr int kPreviewMinimumPercent = 5;
  // A preview ends when less playing time than this lies downloaded ahead of the position.
  static constexpr int kPreviewMarginSeconds = 30;

  // desktop hears of each download that ends, for the subscriber who looks elsewhere meanwhile.
  DownloadQueue(Quorvex& engine, const PlayerProperties& props, GuidePanelModel& panel, ShellMessages& messages,
                DownloadQueueHooks hooks, DesktopNotifier& desktop = NullDesktopNotifier::instance(),
                QObject* parent = nullptr);

  // Click of MLdownload: queues the selection and starts it when the engine is free; a title a failure
  // stopped waits for its turn again and resumes.
  void request(const MediaInfo& selection);
  // Click of stopDownload, and the guide form closing: the partial file stays for a resume.
  void cancel();
  // Click of previewbt: plays the running download once enough of it is there.
  void preview();
  // Click of MLDelete: asks, then deletes the video, its completion marker and its bookmark.
  void deleteFile(const MediaInfo& media);

  // The guide chose another title: a preview that ran is over.
  void setPreviewing(bool on) { isPreviewing_ = on; }
  // The queue window removes the waiting title on its line row (0 = next to start).
  void removeQueued(int row);

  // A download runs, or the engine is still cancelling one.
  bool IsDownloadingMedia() const;
  // The local player's clip timer asks whether a preview has caught up with the download; duration
  // and position are the player's, in seconds.
  bool previewTimeout(double duration, double position) const;

  // bytes of size in whole per cent, halves to even; 0 when the size is unknown.
  static int percentOf(qint64 bytes, qint64 size);

  const QList<MediaInfo>& mediaQueue() const { return mediaQueue_; }
  const std::optional<MediaInfo>& downloadingMedia() const { return downloadingMedia_; }
  int progressBarValue() const { return progressBarValue_; }
  bool isPreviewing() const { return isPreviewing_; }
  // The titles the queue window lists: those waiting behind the running download, and those a
  // failure stopped (marked " (stopped)").
  DownloadQueueTitles& queueTitles() { return queueTitles_; }

 signals:
  void progressChanged(int percent);
  // A title left the movie cache: what the guide offers for it changes.
  void fileDeleted(const MediaInfo& media);

 private:
  void processQueue();
  // The first title that waits to start (not stopped by a failure), or -1.
  int waitingRow() const;
  void stopFailed(const QString& text);
  // A title that could not start at all: said, and told to the desktop.
  void cannotStart(const MediaInfo& media, const QString& text);
  void startDownload(const MediaInfo& media);
  void reset();
  void setProgress(int percent);
  void onFileSize(qint64 size);
  void onDownloading(qint64 bytes);
  void onDownloaded();
  void onError(int code, const QString& text);
  void onTimeOut();
  void removeFiles(const MediaInfo& media, const QString& video, const QString& marker);

  Quorvex& engine_;
  const PlayerProperties& props_;
  GuidePanelModel& panel_;
  ShellMessages& messages_;
  DownloadQueueHooks hooks_;
  DesktopNotifier& desktop_;

  // Waiting titles and, among them, those a failure stopped (by remoteFileName): a stopped title keeps
  // its place and its partial file, and starts again only when it is asked for.
  QList<MediaInfo> mediaQueue_;
  QSet<QString> stopped_;
  std::optional<MediaInfo> downloadingMedia_;
  int progressBarValue_ = 0;
  static constexpr qint64 kRateAfterMs = 1000;  // a rate measured over less would jump about
  QElapsedTimer rateClock_;
  qint64 rateStartBytes_ = 0;
  bool isPreviewing_ = false;
  DownloadQueueTitles queueTitles_;
};
