// The shell's side of recording the live channel: names, the low-space refusal, the viewer's
// answers, the bar's mark and the finished recording.
#include "shell/playback/ChannelRecording.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include "shell/library/CacheSpaceText.h"
#include "shell/library/Recordings.h"
#include "shell/model/DesktopNotifier.h"
#include "shell/model/ShellMessages.h"
#include "shell/playback/PlaybackTimes.h"
#include "shell/playback/h264Player.h"
#include "winmsg/Messages.h"
#include "winmsg/ViewerContract.h"

namespace {

// Names tried when another recording takes the same one at the same moment.
constexpr int kNameTries = 5;

}  // namespace

ChannelRecording::ChannelRecording(h264Player& viewer, ShellMessages& messages, DesktopNotifier& desktop, Hooks hooks,
                                   QObject* parent)
    : QObject(parent), viewer_(viewer), messages_(messages), desktop_(desktop), hooks_(std::move(hooks)) {
  connect(&viewer_, &h264Player::notification, this, &ChannelRecording::onNotice);
  connect(&viewer_, &h264Player::statusChanged, this, &ChannelRecording::onViewerStatus);
  answerWait_.setSingleShot(true);
  connect(&answerWait_, &QTimer::timeout, this, &ChannelRecording::giveUp);
}

QString ChannelRecording::lowSpaceText() {
  return QStringLiteral("There is less than 1GB left for the movie cache: the channel is not recorded. Free up "
                        "space, or move the movie cache with the movie cache manager.");
}

QString ChannelRecording::notLiveText() { return QStringLiteral("Only a live channel that plays can be recorded."); }

QString ChannelRecording::noAnswerText() {
  return QStringLiteral("The channel could not be recorded: the stream viewer did not answer. Try again, or "
                        "choose the channel again in the guide.");
}

QString ChannelRecording::nothingRecordedText(bool diskFull) {
  return diskFull ? QStringLiteral("The disk is full: nothing could be recorded. Free up space, or move the movie "
                                   "cache with the movie cache manager.")
                  : QStringLiteral("The recording could not be written: nothing was recorded.");
}

QString ChannelRecording::movedCacheText() {
  return QStringLiteral("The movie cache moved after this channel started: choose the channel again in the guide, "
                        "then record it.");
}

void ChannelRecording::toggle() {
  if (state_ == State::Off)
    start();
  else
    stop();
}

void ChannelRecording::start() {
  if (!hooks_.liveChannelPlaying || !hooks_.liveChannelPlaying()) {
    messages_.showMessage(notLiveText());
    return;
  }
  const QString folder = hooks_.mediaPath ? hooks_.mediaPath() : QString();
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    messages_.showMessage(QStringLiteral("The movie cache folder cannot be made: the channel is not recorded."));
    return;
  }
  const qint64 free = hooks_.freeBytes ? hooks_.freeBytes(folder) : -1;
  if (free >= 0 && CacheSpaceText::isLow(free)) {
    messages_.showMessage(lowSpaceText());
    return;
  }
  // The viewer writes into the folder it was given at its start: after a move of the movie cache
  // that is not the folder the library shows, and the recording would be lost there.
  const QString given = viewer_.viewerRecordingFolder();
  const bool moved = !given.isEmpty() && QDir::cleanPath(given) != QDir::cleanPath(folder);
  if (moved && !hooks_.restartViewer) {
    messages_.showMessage(movedCacheText());
    return;
  }
  // The name is taken at once with an empty file, so a second recording of the same minute (from
  // this player or another) picks the next one; the viewer's file replaces it.
  const QString base = Recordings::baseName(hooks_.playing().mediaTitle, hooks_.now());
  const QDir dir(folder);
  bool taken = false;
  for (int i = 0; i < kNameTries && !taken; ++i) {
    name_ = Recordings::uniqueName(folder, base);
    finalPath_ = dir.filePath(name_ + QLatin1String(Recordings::kExtension));
    QFile placeholder(finalPath_);
    taken = placeholder.open(QIODevice::WriteOnly | QIODevice::NewOnly);
  }
  if (!taken) {
    messages_.showMessage(QStringLiteral("The movie cache cannot be written: the channel is not recorded."));
    return;
  }
  static qint64 counter = 0;
  number_ = QCoreApplication::applicationPid() * 100000 + (++counter % 100000);
  hiddenPath_ = dir.filePath(QString::fromStdString(winmsg::recordingWorkingName(number_)));
  lengthMs_ = 0;
  run_ = viewer_.runNumber();
  awaitingViewer_ = moved;
  if (moved) {
    // As a reconnect does; the new viewer is asked once it is up.
    restarting_ = true;
    hooks_.restartViewer();
    restarting_ = false;
    run_ = viewer_.runNumber();
  } else if (!ask()) {
    QFile::remove(finalPath_);
    return;
  }
  setState(State::Asked);
  answerWait_.start(hooks_.answerWaitMs);
}

bool ChannelRecording::ask() {
  if (viewer_.startRecording(number_)) return true;
  messages_.showMessage(QStringLiteral("The channel could not be recorded: the stream viewer does not answer."));
  return false;
}

void ChannelRecording::stop() {
  if (state_ == State::Off) return;
  if (state_ == State::Asked) {
    discard();
    return;
  }
  // The viewer finishes the file and says so; without a viewer to ask the file is as it is.
  if (viewer_.runNumber() != run_ || !viewer_.stopRecording()) end(true);
}

void ChannelRecording::discard() {
  if (state_ == State::Off) return;
  // The viewer drops a request it has not begun; one it has begun it finishes into a file that is
  // gone by then, so its space comes back as soon as the viewer closes it.
  if (viewer_.runNumber() == run_ && !awaitingViewer_) viewer_.stopRecording();
  end(false);
}

void ChannelRecording::giveUp() {
  if (state_ != State::Asked) return;
  messages_.showMessage(noAnswerText());
  discard();
}

void ChannelRecording::onNotice(quint64 message, qint64 wParam, qint64 lParam) {
  if (state_ == State::Off || viewer_.runNumber() != run_) return;
  if (message == winmsg::WM_VIEWER_STARTED && awaitingViewer_) {
    // The viewer started again for this recording is up, with the movie cache's folder.
    awaitingViewer_ = false;
    if (!ask()) end(false);
    return;
  }
  if (message != winmsg::WM_VIEWER_RECORDING) return;
  using winmsg::RecordingState;
  const auto viewerState = static_cast<RecordingState>(wParam);
  switch (viewerState) {
    case RecordingState::Recording:
      answerWait_.stop();
      nameFile();
      lengthMs_ = lParam;
      setState(State::Recording);
      break;
    case RecordingState::Finished:
      lengthMs_ = lParam;
      end(true);
      break;
    case RecordingState::Refused:
      messages_.showMessage(lParam == ENOSPC ? lowSpaceText()
                                             : QStringLiteral("The channel could not be recorded."));
      end(false);
      break;
    case RecordingState::DiskFull:
    case RecordingState::Failed: {
      // The subscriber may be watching from another window: the desktop tells it there too.
      const auto tell = [this](const QString& text) {
        messages_.showMessage(text);
        desktop_.notify(DesktopNotifier::Event::RecordingStopped, QStringLiteral("The recording stopped"), text);
      };
      if (state_ == State::Asked || lParam <= 0) {
        // Nothing was recorded: no empty or header-only file goes to the library.
        tell(nothingRecordedText(viewerState == RecordingState::DiskFull));
        end(false);
        break;
      }
      lengthMs_ = lParam;
      tell((viewerState == RecordingState::DiskFull ? QStringLiteral("The disk is full: the recording stopped. ")
                              : QStringLiteral("The recording could not be written further and stopped. ")) +
           QStringLiteral("What it has (%1) is kept in the media library as %2.").arg(PlaybackTimes::SpanString(lengthMs_), name_));
      end(true, true);
      break;
    }
    default:
      break;
  }
}

void ChannelRecording::onViewerStatus() {
  if (state_ == State::Off || restarting_) return;  // a restart of ours passes through "nothing"
  const bool holds = viewer_.onScreen();
  // The viewer that recorded went (a channel change, stop, exit): it finishes its file as it ends.
  if (viewer_.runNumber() != run_ || !holds) end(true);
}

void ChannelRecording::nameFile() {
  if (!QFileInfo::exists(hiddenPath_)) return;
  // Replaces the empty file that held the name; the viewer goes on writing the same file.
  if (std::rename(QFile::encodeName(hiddenPath_).constData(), QFile::encodeName(finalPath_).constData()) != 0)
    qWarning("recording: the file %s could not be named %s", qPrintable(hiddenPath_), qPrintable(finalPath_));
}

void ChannelRecording::end(bool keep, bool told) {
  answerWait_.stop();
  awaitingViewer_ = false;
  nameFile();
  const bool kept = keep && QFileInfo(finalPath_).size() > 0;
  if (!kept) {
    QFile::remove(finalPath_);
    QFile::remove(hiddenPath_);
  }
  setState(State::Off);
  if (kept) emit finished(Recordings::record(name_), told);
}

void ChannelRecording::setState(State s) {
  if (s == state_) return;
  state_ = s;
  emit stateChanged(s);
}
