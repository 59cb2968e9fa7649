// The guide's download queue: titles wait here for the FTP engine, one downloads at a time with its
// progress on the guide's panel, and the subscriber can cancel it, preview it or delete a finished one.
#include "shell/download/DownloadQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <cmath>

#include "shell/download/DownloadProgressText.h"
#include "shell/library/ftp/Quorvex.h"
#include "shell/library/ftp/RemoteName.h"
#include "shell/model/GuidePanelModel.h"
#include "shell/model/ShellMessages.h"
#include "shell/session/PlayerProperties.h"

namespace {

const QString kStartDownloading = QStringLiteral("Start Downloading ");
const QString kReadyAfter5 = QStringLiteral("Video is ready for playing after 5% download");
const QString kWaitFor5 = QStringLiteral("Please wait for the download to be at 5% or greater to use this function");
const QString kLoginIncorrect = QStringLiteral("The login information to the server is not correct.");
const QString kNotOnServer = QStringLiteral("The video that you are trying to download is not on the server.");
const QString kCriticalError = QStringLiteral("A critical error in the player has occurred.");
const QString kNotResponding = QStringLiteral("Server is not responding.  Please wait a little and then try again.");
const QString kNotRetrieved = QStringLiteral("This media has not been retrieved yet");
const QString kAskDelete = QStringLiteral("Do you really want to delete the file?");
const QString kCannotDelete = QStringLiteral("Can't delete, movie is currently playing");
const QString kBadDownloadName =
    QStringLiteral("This video can't be downloaded: the guide gave it a file name that is not allowed.");
const QString kBadDeleteName =
    QStringLiteral("This media can't be deleted: the guide gave it a file name that is not allowed.");
// Follows the text of a failed download, whose title stays in the queue window.
const QString kKeptForResume = QStringLiteral(" waits in the download queue: download it again to resume it.");
const QString kStopped = QStringLiteral(" (stopped)");
const QString kNoServer =
    QStringLiteral("No download server is set up, so the video can't be downloaded. Please contact your provider.");

// A message names the title as the guide shows it; the file name only when the guide gave no title.
QString titleOf(const MediaInfo& media) { return media.mediaTitle.isEmpty() ? media.localFileName : media.mediaTitle; }

// An unset hook answers false (or nothing).
template <typename R, typename... P, typename... A>
R call(const std::function<R(P...)>& hook, A&&... args) {
  if (hook) return hook(std::forward<A>(args)...);
  return R();
}

}  // namespace

DownloadQueue::DownloadQueue(Quorvex& engine, const PlayerProperties& props, GuidePanelModel& panel,
                             ShellMessages& messages, DownloadQueueHooks hooks, DesktopNotifier& desktop,
                             QObject* parent)
    : QObject(parent), engine_(engine), props_(props), panel_(panel), messages_(messages), hooks_(std::move(hooks)),
      desktop_(desktop) {
  connect(&engine_, &Quorvex::onFileSize, this, &DownloadQueue::onFileSize);
  connect(&engine_, &Quorvex::onDownloading, this, &DownloadQueue::onDownloading);
  connect(&engine_, &Quorvex::onDownloaded, this, &DownloadQueue::onDownloaded);
  connect(&engine_, &Quorvex::onError, this, &DownloadQueue::onError);
  connect(&engine_, &Quorvex::onTimeOut, this, &DownloadQueue::onTimeOut);
}

void DownloadQueue::request(const MediaInfo& selection) {
  if (RemoteName::check(selection) != RemoteName::Problem::None) {
    messages_.showMessage(kBadDownloadName);
    return;
  }
  if (downloadingMedia_ && downloadingMedia_->remoteFileName == selection.remoteFileName) return;
  const bool busy = downloadingMedia_ || waitingRow() >= 0;
  for (int row = 0; row < mediaQueue_.size(); ++row) {
    if (mediaQueue_.at(row).remoteFileName != selection.remoteFileName) continue;
    if (!stopped_.remove(selection.remoteFileName)) {
      messages_.showMessage(QStringLiteral("The ") + titleOf(selection) +
                            QStringLiteral(" video is already in the download queue."));
      return;
    }
    // A stopped title is asked for again: it waits for its turn and resumes where it stopped.
    queueTitles_.setData(queueTitles_.index(row), mediaQueue_.at(row).mediaTitle);
    if (busy) messages_.showMessage(QStringLiteral("Add ") + selection.mediaTitle + QStringLiteral(" to the Download Queue."));
    processQueue();
    return;
  }
  if (busy) {
    messages_.showMessage(QStringLiteral("Add ") + selection.mediaTitle + QStringLiteral(" to the Download Queue."));
    panel_.setVisible(GuidePanelModel::Button::ViewQueue, true);
  }
  // The window's lines mirror the records; a title that starts at once loses its line at once.
  queueTitles_.append(selection.mediaTitle);
  mediaQueue_.append(selection);
  processQueue();
}

int DownloadQueue::waitingRow() const {
  for (int row = 0; row < mediaQueue_.size(); ++row)
    if (!stopped_.contains(mediaQueue_.at(row).remoteFileName)) return row;
  return -1;
}

// A title that cannot start leaves nothing running, so the loop goes on with the next one. Stopped
// titles stay where they are until they are asked for again.
void DownloadQueue::processQueue() {
  while (engine_.currentState() != Quorvex::State::Cancelling && !downloadingMedia_) {
    const int row = waitingRow();
    if (row < 0) return;
    queueTitles_.removeRows(row, 1);
    const MediaInfo next = mediaQueue_.takeAt(row);
    panel_.setDownloadTitle(next.mediaTitle);
    startDownload(next);
  }
}

// The failed title keeps its place in the queue window, stopped: its partial file resumes later.
void DownloadQueue::stopFailed(const QString& text) {
  const MediaInfo failed = *downloadingMedia_;
  messages_.showMessage(text + QStringLiteral("\r\n") + failed.mediaTitle + kKeptForResume);
  desktop_.notify(DesktopNotifier::Event::DownloadFailed, QStringLiteral("Download stopped"),
                  titleOf(failed) + QStringLiteral(": ") + text + QStringLiteral(" It") + kKeptForResume);
  stopped_.insert(failed.remoteFileName);
  mediaQueue_.append(failed);
  queueTitles_.append(failed.mediaTitle + kStopped);
  panel_.setVisible(GuidePanelModel::Button::ViewQueue, true);
  reset();
  processQueue();
}

void DownloadQueue::startDownload(const MediaInfo& media) {
  downloadingMedia_ = media;
  const DeliveryServerInfo server = props_.getDeliveryServer();
  if (server.serverURL().trimmed().isEmpty()) {
    cannotStart(media, kNoServer);
    return;
  }
  engine_.setServerURL(server.serverURL());
  engine_.setAccount(server.accountName());
  engine_.setPass(server.Password());
  // The settings hold the port as a 16-bit signed number; ports above 32767 come back whole.
  engine_.setPort(server.Port());
  messages_.showMessage(kStartDownloading + media.mediaTitle + QStringLiteral("\r\n") + kReadyAfter5);
  if (!engine_.downloadNoTrickle(media, props_.mediaPath())) cannotStart(media, kBadDownloadName);
}

void DownloadQueue::cannotStart(const MediaInfo& media, const QString& text) {
  messages_.showMessage(text);
  // A title started from the queue after another ended may fail while the subscriber looks elsewhere.
  desktop_.notify(DesktopNotifier::Event::DownloadFailed, QStringLiteral("Download failed"),
                  titleOf(media) + QStringLiteral(": ") + text);
  reset();
}

void DownloadQueue::reset() {
  panel_.setDownloadTitle(QString());
  panel_.setPercentText(QString());
  panel_.setProgress(-1);
  panel_.setProgressDetail(QString());
  rateClock_.invalidate();
  setProgress(0);
  isPreviewing_ = false;
  downloadingMedia_.reset();
}

void DownloadQueue::setProgress(int percent) {
  if (progressBarValue_ == percent) return;
  progressBarValue_ = percent;
  emit progressChanged(percent);
}

int DownloadQueue::percentOf(qint64 bytes, qint64 size) {
  if (size <= 0 || bytes <= 0) return 0;
  if (bytes >= size) return 100;
  // Exact integer rounding: doubles would blur the halves of very large titles.
  const qint64 scaled = bytes * 100;
  const qint64 whole = scaled / size;
  const qint64 twiceRest = (scaled % size) * 2;
  if (twiceRest > size || (twiceRest == size && whole % 2 == 1)) return int(whole + 1);
  return int(whole);
}

void DownloadQueue::onFileSize(qint64 size) {
  if (downloadingMedia_) downloadingMedia_->fileSize = size;
}

void DownloadQueue::onDownloading(qint64 bytes) {
  if (!downloadingMedia_) return;
  downloadingMedia_->downloadedBytes = bytes;
  // The rate over the whole run so far: steady enough to tell the time left from.
  if (!rateClock_.isValid() || bytes < rateStartBytes_) {
    rateClock_.start();
    rateStartBytes_ = bytes;
  }
  const qint64 ms = rateClock_.elapsed();
  const double rate = ms >= kRateAfterMs ? double(bytes - rateStartBytes_) * 1000.0 / double(ms) : 0.0;
  if (!call(hooks_.guideVisible)) return;
  // An unknown size (0) shows no share rather than a made-up one.
  if (downloadingMedia_->fileSize <= 0) return;
  const int percent = percentOf(bytes, downloadingMedia_->fileSize);
  setProgress(percent);
  panel_.setPercentText(QString::number(percent) + QStringLiteral("%"));
  panel_.setProgress(percent);
  panel_.setProgressDetail(downloadProgressText(bytes, downloadingMedia_->fileSize, rate));
}

void DownloadQueue::onDownloaded() {
  if (!downloadingMedia_) return;
  const MediaInfo finished = *downloadingMedia_;
  QFile marker(props_.mediaPath() + finished.markerFileName());
  const QByteArray done = "done\r\n\r\n";
  const bool marked = marker.open(QIODevice::WriteOnly | QIODevice::Truncate) && marker.write(done) == done.size();
  marker.close();
  const QString unmarked = QStringLiteral(" was downloaded, but the movie cache could not record it as complete. "
                                          "Please check the free space of the movie cache.");
  if (!call(hooks_.localFullScreen))
    messages_.showMessage(titleOf(finished) + (marked ? QStringLiteral(" Download Completed") : unmarked));
  desktop_.notify(DesktopNotifier::Event::DownloadFinished, QStringLiteral("Download completed"),
                  titleOf(finished) + (marked ? QStringLiteral(" is in the movie cache, ready to play.") : unmarked));
  if (call(hooks_.currentSelection).remoteFileName == finished.remoteFileName) {
    using B = GuidePanelModel::Button;
    for (const B b : {B::Play, B::Download, B::Delete, B::StopDownload, B::Preview, B::AddToPlaylist})
      panel_.setVisible(b, false);
    panel_.setVisible(B::Play, true);
    panel_.setVisible(B::Delete, true);
  }
  reset();
  processQueue();
}

void DownloadQueue::onError(int code, const QString& text) {
  if (!downloadingMedia_) return;
  switch (code) {
    case Quorvex::LoginFailed: return stopFailed(kLoginIncorrect);
    case Quorvex::NotOnServer: return stopFailed(kNotOnServer);
    case Quorvex::CriticalError: return stopFailed(kCriticalError);
    default: return stopFailed(text);  // the engine's own words: what the server did wrong
  }
}

void DownloadQueue::onTimeOut() {
  if (!downloadingMedia_) return;
  stopFailed(kNotResponding);
}

void DownloadQueue::cancel() {
  engine_.cancelCurrentDownload();
  reset();
  processQueue();
}

void DownloadQueue::removeQueued(int row) {
  // The window lists exactly the waiting records, in the same order.
  if (row < 0 || row >= mediaQueue_.size()) return;
  stopped_.remove(mediaQueue_.takeAt(row).remoteFileName);
  queueTitles_.removeRows(row, 1);
}

void DownloadQueue::preview() {
  if (!downloadingMedia_) return;
  if (progressBarValue_ < kPreviewMinimumPercent) {
    messages_.showMessage(kWaitFor5);
    return;
  }
  call(hooks_.playCurrentSelection);
  isPreviewing_ = true;
  call(hooks_.showMainWindow);
}

bool DownloadQueue::previewTimeout(double duration, double position) const {
  if (!downloadingMedia_ || !isPreviewing_) return false;
  // A player that has no sensible values yet cannot say the preview caught up.
  if (!std::isfinite(duration) || !std::isfinite(position) || duration < 0 || position < 0) return false;
  const double available = std::nearbyint(duration * progressBarValue_ / 100.0);
  return available - std::floor(position) < kPreviewMarginSeconds;
}

bool DownloadQueue::IsDownloadingMedia() const {
  return downloadingMedia_.has_value() || engine_.currentState() == Quorvex::State::Cancelling;
}

void DownloadQueue::deleteFile(const MediaInfo& media) {
  // The names come from the guide page: they must not reach a file outside the movie cache.
  if (RemoteName::check(media) != RemoteName::Problem::None) {
    messages_.showMessage(kBadDeleteName);
    return;
  }
  const QString video = props_.mediaPath() + media.videoFileName();
  const QString marker = props_.mediaPath() + media.markerFileName();
  if (!QFileInfo::exists(video) || !QFileInfo::exists(marker)) {
    messages_.showMessage(kNotRetrieved);
    return;
  }
  QPointer<DownloadQueue> self(this);
  messages_.askYesNo(kAskDelete, false, [self, media, video, marker](bool yes) {
    if (self && yes) self->removeFiles(media, video, marker);
  });
}

// Every step is tried even after one failed, so whatever can go does.
void DownloadQueue::removeFiles(const MediaInfo& media, const QString& video, const QString& marker) {
  if (call(hooks_.isFileLoaded, video)) call(hooks_.unloadLocalPlayer);
  bool removed = QFile::remove(video);
  removed = QFile::remove(marker) && removed;
  const QString bookmark = video + QStringLiteral(".pos");
  if (QFileInfo::exists(bookmark)) removed = QFile::remove(bookmark) && removed;
  if (!removed) {
    messages_.showMessage(kCannotDelete);
    return;
  }
  // What a title in the cache offers goes with it.
  for (auto b : {GuidePanelModel::Button::Delete, GuidePanelModel::Button::Play, GuidePanelModel::Button::AddToPlaylist})
    panel_.setVisible(b, false);
  emit fileDeleted(media);
  messages_.showMessage(QStringLiteral("The movie ") + media.mediaTitle + QStringLiteral(" has been deleted"));
}
