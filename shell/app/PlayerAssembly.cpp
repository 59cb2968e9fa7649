// The whole shell put together.
#include "shell/app/PlayerAssembly.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>

#include "shell/guide/forms/movieGuide.h"
#include "shell/library/Recordings.h"
#include "shell/library/SystemVolumeQuery.h"
#include "shell/library/forms/HDEngine.h"
#include "shell/library/forms/mediaLibrary.h"
#include "shell/library/forms/queue.h"
#include "shell/local/CachePath.h"
#include "shell/session/DataPathChange.h"
#include "shell/session/forms/WindowStack.h"
#include "shell/session/forms/navigation.h"
#include "shell/session/forms/popupwindow.h"

namespace {

// The desktop's session bus when there is one. Without an address Qt would start a bus of its own
// through dbus-launch, which nobody would listen to and which could outlive the shell.
QDBusConnection sessionBusIfAny() {
  const bool announced = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (announced || (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"))))
    return QDBusConnection::sessionBus();
  return QDBusConnection(QStringLiteral("kelvo-no-session-bus"));
}

}  // namespace

PlayerAssembly::PlayerAssembly(Options options, QObject* parent) : QObject(parent), settingsPath_(options.settingsPath) {
  options.window.makeGuide = [this](QWidget* owner) -> GuideForm* { return makeGuide(owner); };
  window_ = std::make_unique<mainPlayer>(options.window, settings_);
  mainPlayer& w = *window_;
  const QDBusConnection bus = options.desktopBusAddress.isEmpty()
                                  ? sessionBusIfAny()
                                  : QDBusConnection::connectToBus(options.desktopBusAddress, QStringLiteral("kelvo-desktop"));
  const auto raise = [this] {
    window_->show();
    window_->raise();
    window_->activateWindow();
  };
  // Downloads, recordings and the provider's streams tell the desktop what happens behind its back.
  notifications_ = std::make_unique<DesktopNotifications>(bus);
  notifications_->playerInFront = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  notifications_->raise = raise;
  signIn_ = std::make_unique<SignInFlow>(settings_, sessionData_, w);
  connect(&w, &mainPlayer::loginSubmitted, signIn_.get(), &SignInFlow::submit);
  connect(&w, &mainPlayer::exitStarted, signIn_.get(), &SignInFlow::leave);
  // No viewer process outlives the exit, the spare standing by included.
  connect(&w, &mainPlayer::exited, &viewerSpawner_, &WarmViewerSpawner::endSpares);
  windowPlayback_ = std::make_unique<MainWindowPlayback>(w);
  messages_ = std::make_unique<QtShellMessages>(&w);
  dialogs_ = std::make_unique<QtFlowDialogs>(&w);

  ControlBarModel& bar = w.navigationModel();
  StreamPlayback::Options playbackOptions;
  playbackOptions.viewerProgram = options.viewerProgram;
  playbackOptions.pictureWindow = w.h264Screen()->winId();
  playbackOptions.reconnect = options.reconnect;
  playbackOptions.bitrateBackUp = options.bitrateBackUp;
  playbackOptions.bitrateQuietMs = options.bitrateQuietMs;
  playback_ = std::make_unique<StreamPlayback>(
      StreamPlayback::Parts{viewerSpawner_, *windowPlayback_, guideView_, *messages_, *notifications_, bar,
                            [this] { return mediaPlayer_.currentPlayingMedia().has_value(); },
                            // Recordings of live channels go into the movie cache, where the library finds them.
                            [this] { return settings_.mediaPath(); },
                            [](const QString& folder) { return SystemVolumeQuery().volumeAt(folder).bytesFree; }},
      playbackOptions);
  transport_ = std::make_unique<TransportControls>(*playback_, bar, guideView_, *windowPlayback_);
  TransportControls* transport = transport_.get();

  MpvMediaControl::Options mpv;
  mpv.audioOutput = options.audioOutput;
  wmpPlayer_ = new MpvMediaControl(&w, mpv);
  w.setMediaWidget(wmpPlayer_->widget());
  mediaPlayer_.setMediaPlayer(wmpPlayer_);
  mediaPlayer_.setPlayerProp(&settings_);
  mediaPlayer_.setMessages(messages_.get());
  localEvents_ = std::make_unique<LocalPlaybackEvents>(*wmpPlayer_, mediaPlayer_, *messages_, mediaClipTimer_,
                                                       terminateWmpError_);
  connect(&w, &mainPlayer::fullScreenButtonClicked, localEvents_.get(), &LocalPlaybackEvents::fullScreenClicked);
  localBarTimes_ = std::make_unique<LocalBarTimes>(mediaPlayer_, bar);
  // Two soundtracks never play at once: the local player's start ends the viewer's programme.
  connect(&mediaPlayer_, &PlayerAdaptor::starting, playback_.get(), &StreamPlayback::yieldToLocalPlayer);
  // A title that starts or plays on brings the bar with its name and times, as a stream does.
  connect(wmpPlayer_, &MediaControl::playStateChanged, this, [this] {
    if (wmpPlayer_->playState() == MediaControl::PlayState::Playing && !guideView_.isGuideVisible())
      onScreen_->showPlaybackControls();
  });
  // The local player's picture shows while it holds a media, over the picture area.
  connect(wmpPlayer_, &MediaControl::playStateChanged, this, [this] {
    QWidget* surface = wmpPlayer_->widget();
    const bool holds = !wmpPlayer_->URL().isEmpty();
    if (surface->isVisible() == holds || wmpPlayer_->fullScreen()) return;
    surface->setVisible(holds);
    if (holds) surface->raise();
  });

  services_ = std::make_unique<NetworkWebServices>([this] { return sessionData_.getXMLAttributes(QStringLiteral("secureComm")); });
  hits_ = std::make_unique<webfunction>(*services_);
  connect(&w, &mainPlayer::pictureKey, transport, &TransportControls::pictureKey);
  connect(&w, &mainPlayer::pictureDoubleClicked, transport, &TransportControls::pictureDoubleClicked);
  connect(&w, &mainPlayer::pictureResized, this, [this] {
    if (transport_->pictureResized()) window_->h264Screen()->setFocus();
  });
  connect(&w, &mainPlayer::menuButtonClicked, transport, &TransportControls::menuClicked);
  // The sound keys and the wheel, over the picture area and over the local player's picture.
  volumeSettings_ = std::make_unique<VolumeSettings>(
      options.volumeSettingsPath.isEmpty() ? VolumeSettings::defaultPath() : options.volumeSettingsPath);
  volumeSettings_->load();
  volume_ = std::make_unique<VolumeControl>(
      *volumeSettings_, [this](int level, bool muted, bool show) { playback_->setSound(level, muted, show); },
      wmpPlayer_);
  transport->setVolume(volume_.get());
  transport->setLocalPlayback(&mediaPlayer_);
  connect(&w, &mainPlayer::pictureWheel, this, [this](int notches) { volume_->wheel(notches); });
  // Over the local player's picture the same keys as over the stream's (pause, play on, stop, sound).
  connect(wmpPlayer_->widget(), &MpvVideoSurface::keyTyped, this,
          [this](const QString& text) { transport_->pictureKey(text, false); });
  connect(wmpPlayer_->widget(), &MpvVideoSurface::wheelTurned, this, [this](int notches) { volume_->wheel(notches); });
  // Zapping: a channel change takes the road of a click on the channel in the guide.
  ChannelZapper::Hooks zap;
  zap.liveChannelPlaying = [this] { return playback_->snapshot().liveChannel; };
  zap.current = [this] { return playback_->snapshot().programme; };
  zap.tune = [this](const MediaInfo& item) { selection_->select(item); };
  zap.showDigits = [this](int number, int digits) { playback_->showChannelDigits(number, digits); };
  zapper_ = std::make_unique<ChannelZapper>(std::move(zap));
  transport->setZapper(zapper_.get());
  connect(&w, &mainPlayer::pictureKeyCode, transport, &TransportControls::pictureKeyCode);
  connect(&w, &mainPlayer::recordKeyPressed, playback_.get(), &StreamPlayback::toggleRecording);
  connect(playback_.get(), &StreamPlayback::recordingFinished, this, [this](const MediaInfo& recording, bool told) {
    // The library may have found the growing file already; either way the subscriber hears where it is.
    const bool added = library_ && library_->navigator().addToPlayList(recording, false);
    if (!told) messages_->showMessage(recording.mediaTitle + (added ? MediaLibraryNavigator::addedSuffix()
                                                                    : QStringLiteral(" is in the media library.")));
  });
  connect(signIn_.get(), &SignInFlow::signedIn, this, &PlayerAssembly::wireControlBar);
  // The first play of the session finds a viewer standing by, as every later one does.
  connect(signIn_.get(), &SignInFlow::signedIn, playback_.get(), &StreamPlayback::prepareViewer);

  flow_ = std::make_unique<PlayFlow>(PlayFlow::Parts{*playback_, settings_,
                                                     [this](const QString& a) { return sessionData_.getXMLAttributes(a); },
                                                     *services_, *hits_, mediaPlayer_, bar, panel_, *dialogs_,
                                                     *messages_, guideView_, *windowPlayback_});

  DownloadQueueHooks hooks;
  hooks.guideVisible = [this] { return guideView_.isGuideVisible(); };
  hooks.localFullScreen = [this] { return wmpPlayer_->fullScreen(); };
  hooks.currentSelection = [this] { return selection_->current(); };
  hooks.playCurrentSelection = [this] { flow_->play(selection_->current()); };
  hooks.showMainWindow = [this] { showPicture(); };
  hooks.isFileLoaded = [this](const QString& path) { return mediaPlayer_.isCurrentFileLoaded(path); };
  hooks.unloadLocalPlayer = [this] { mediaPlayer_.unloadContent(); };
  queue_ = std::make_unique<DownloadQueue>(quorvexEngine_, settings_, panel_, *messages_, hooks, *notifications_);
  // A title that ended leaves no black panel behind: the guide comes back, where the next one is chosen.
  localEvents_->titleEnded = [this] {
    // From the event loop: the player is still inside its own end-of-file report here.
    QTimer::singleShot(0, this, [this] {
      mediaPlayer_.unloadContent();
      guideView_.showGuide();
    });
  };
  localEvents_->previewTimeout = [this] {
    return queue_->previewTimeout(wmpPlayer_->duration(), wmpPlayer_->currentPosition());
  };
  selection_ = std::make_unique<GuideSelection>(panel_, *flow_, *queue_, settings_);
  // A download that ends changes what the selected title offers; the queue has moved on by then.
  for (auto signal : {&Quorvex::onDownloaded, &Quorvex::onTimeOut})
    connect(&quorvexEngine_, signal, this, [this] { QTimer::singleShot(0, this, [this] { selection_->refresh(); }); });
  connect(queue_.get(), &DownloadQueue::fileDeleted, this, [this] { selection_->refresh(); });
  connect(&quorvexEngine_, &Quorvex::onError, this,
          [this] { QTimer::singleShot(0, this, [this] { selection_->refresh(); }); });

  onScreen_ = std::make_unique<OnScreenControls>(
      *playback_, mediaPlayer_, bar, guideView_, *flow_, *windowPlayback_,
      [this] { return queue_->IsDownloadingMedia(); },
      [this] { queue_->cancel(); });
  w.setPlayback(onScreen_.get());

  // Media keys, desktop sound menus and the screen saver see the playback over the session bus.
  desktopPlayback_ = std::make_unique<ShellDesktopPlayback>(ShellDesktopPlayback::Parts{
      *playback_, *transport_, *wmpPlayer_, mediaPlayer_, *zapper_, *volume_, raise, [this] {
        if (auto* exit = window_->findChild<QPushButton*>(QStringLiteral("exitbutton"))) exit->click();
      }});
  desktop_ = std::make_unique<DesktopIntegration>(desktopPlayback_.get(), bus);
}

PlayerAssembly::~PlayerAssembly() {
  desktop_.reset();  // the screen saver is given back and the bus name freed while everything still stands
  desktopPlayback_.reset();
  window_->setPlayback(nullptr);
  // The local player draws into a window of the main window: it must stop drawing before that goes.
  localEvents_.reset();
  mediaPlayer_.setMediaPlayer(nullptr);
  delete wmpPlayer_;
  wmpPlayer_ = nullptr;
  delete library_.data();
  delete cacheManager_.data();
  delete queueWindow_.data();
}

void PlayerAssembly::start() {
  settings_.load(settingsPath_);
  window_->start();
}

bool PlayerAssembly::changeDataPath(const QString& volumeRoot) {
  const DataPathChangeResult r = ::changeDataPath(settings_, volumeRoot, queue_->IsDownloadingMedia(), settingsPath_,
                                                  playback_->snapshot().recording.state != PlaybackSnapshot::RecordingStage::Off);
  General::showMessage(r.message);
  // The spare standing by was given the old folder for recordings: one with the new folder replaces it.
  if (r.ok) playback_->prepareViewer();
  return r.ok;
}

void PlayerAssembly::showPicture() {
  guideView_.hideGuide();
  window_->raise();
  window_->activateWindow();
}

movieGuide* PlayerAssembly::makeGuide(QWidget* owner) {
  auto* guide = new movieGuide(panel_, owner);
  guideView_.setGuide(guide);
  connect(guide, &movieGuide::itemClicked, this, [this](const MediaInfo& item) { selection_->select(item); });
  connect(guide, &movieGuide::pageItemsRead, this, [this](const QList<MediaInfo>& items) {
    zapper_->setChannels(ChannelList::fromItems(items));
    // Channel up and down on the desktop's widgets come and go with the guide's channels.
    if (desktopPlayback_) desktopPlayback_->refresh();
  });
  connect(guide, &movieGuide::panelButtonClicked, this, &PlayerAssembly::onPanelButton);
  connect(guide, &movieGuide::mediaLibraryRequested, this, &PlayerAssembly::showLibrary);
  connect(guide, &movieGuide::cacheManagerRequested, this, &PlayerAssembly::showCacheManager);
  connect(guide, &movieGuide::downloadQueueRequested, this, &PlayerAssembly::showDownloadQueue);
  connect(guide, &movieGuide::closing, this, [this] {
    if (queue_->IsDownloadingMedia()) queue_->cancel();
  });
  return guide;
}

void PlayerAssembly::wireControlBar() {
  navigation* bar = window_->navigationBar();
  if (controlBarWired_ || !bar) return;
  controlBarWired_ = true;
  connect(bar, &navigation::rewindClicked, transport_.get(), &TransportControls::rewindClicked);
  connect(bar, &navigation::playClicked, transport_.get(), &TransportControls::playClicked);
  connect(bar, &navigation::pauseClicked, transport_.get(), &TransportControls::pauseClicked);
  connect(bar, &navigation::forwardClicked, transport_.get(), &TransportControls::fastForwardClicked);
  connect(bar, &navigation::stopClicked, transport_.get(), &TransportControls::stopClicked);
  connect(bar, &navigation::liveClicked, transport_.get(), &TransportControls::liveClicked);
  connect(bar, &navigation::recordClicked, playback_.get(), &StreamPlayback::toggleRecording);
  connect(bar, &navigation::timeshiftPositionChosen, transport_.get(),
          &TransportControls::timeshiftPositionChosen);
}

void PlayerAssembly::onPanelButton(GuidePanelModel::Button button) {
  switch (button) {
    case GuidePanelModel::Button::Play:
      flow_->play(selection_->current());
      break;
    case GuidePanelModel::Button::Download:
      queue_->request(selection_->current());
      selection_->refresh();  // the panel shows what the request changed
      break;
    case GuidePanelModel::Button::Delete:
      queue_->deleteFile(selection_->current());
      break;
    case GuidePanelModel::Button::StopDownload:
      queue_->cancel();
      selection_->refresh();
      break;
    case GuidePanelModel::Button::Preview:
      queue_->preview();
      break;
    case GuidePanelModel::Button::AddToPlaylist:
      showLibrary();
      library_->addToPlayList(selection_->current());
      break;
    case GuidePanelModel::Button::ViewQueue:
      showDownloadQueue();
      break;
  }
}

void PlayerAssembly::showLibrary() {
  if (!library_) {
    library_ = new mediaLibrary(window_.get());
    library_->loadThisPlayList = [this](const QList<MediaInfo>& list) { mediaPlayer_.loadThisPlayList(list); };
    library_->setPlayListToRepeat = [this](bool on) { mediaPlayer_.setPlayListToRepeat(on); };
    library_->mediaPath = [this] { return settings_.mediaPath(); };
    // Leaving the library for its titles brings the picture in front, where the playlist plays.
    library_->showMainWindow = [this] { showPicture(); };
    library_->deleteRecording = [this](const MediaInfo& media, std::function<void()> removed) {
      deleteRecording(media, std::move(removed));
    };
    // The recordings of the movie cache are the library's own titles.
    for (const MediaInfo& m : Recordings::inFolder(settings_.mediaPath())) library_->addToPlayList(m, false);
  }
  library_->showLibrary();
}

void PlayerAssembly::deleteRecording(const MediaInfo& media, std::function<void()> removed) {
  const QString video = CachePath::complete(media.videoFileName(), settings_.mediaPath());
  QPointer<PlayerAssembly> self(this);
  messages_->askYesNo(QStringLiteral("Delete the recording %1 from the movie cache?").arg(media.mediaTitle), false,
                      [self, video, removed](bool yes) {
                        if (!self || !yes) return;
                        // The recording under way stops first: the viewer would go on filling a deleted file.
                        const PlaybackSnapshot::RecordingFigures recording = self->playback_->snapshot().recording;
                        if (recording.state != PlaybackSnapshot::RecordingStage::Off &&
                            QFileInfo(recording.filePath) == QFileInfo(video))
                          self->playback_->discardRecording();
                        if (self->mediaPlayer_.isCurrentFileLoaded(video)) self->mediaPlayer_.unloadContent();
                        QFile::remove(video + QStringLiteral(".pos"));
                        if (QFile::remove(video) || !QFileInfo::exists(video))
                          removed();
                        else
                          self->messages_->showMessage(QStringLiteral("The recording could not be deleted."));
                      });
}

void PlayerAssembly::showCacheManager() {
  if (!cacheManager_) {
    cacheManager_ = new HDEngine(nullptr, window_.get());
    cacheManager_->mediaPath = [this] { return settings_.mediaPath(); };
    cacheManager_->changeDataPath = [this](const QString& root) { return changeDataPath(root); };
  }
  cacheManager_->show();
  WindowStack::raise(cacheManager_);
  cacheManager_->activateWindow();
}

void PlayerAssembly::showDownloadQueue() {
  if (!queueWindow_) {
    queueWindow_ = new queue(&queue_->queueTitles(), window_.get());
    queueWindow_->removeQueuedTitle = [this](int row, const QString&) { queue_->removeQueued(row); };
  }
  queueWindow_->show();
  WindowStack::raise(queueWindow_);
  queueWindow_->activateWindow();
}
