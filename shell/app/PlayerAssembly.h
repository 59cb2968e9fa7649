// The whole shell put together: the main window with its sign-in, the guide form, the viewer
// launcher and its notifications, the local player, the play flow, advertisements, the download
// queue and the library windows, each given what it needs of the others.
#pragma once

#include <QObject>

#include <memory>

#include "shell/app/GuideViewProxy.h"
#include "shell/app/MainWindowPlayback.h"
#include "shell/app/ShellDesktopPlayback.h"
#include "shell/desktop/DesktopIntegration.h"
#include "shell/desktop/DesktopNotifications.h"
#include "shell/download/DownloadQueue.h"
#include "shell/feed/NetworkWebServices.h"
#include "shell/feed/webfunction.h"
#include "shell/guide/ChannelZapper.h"
#include "shell/guide/GuideSelection.h"
#include "shell/guide/LocalBarTimes.h"
#include "shell/guide/OnScreenControls.h"
#include "shell/guide/PlayFlow.h"
#include "shell/guide/TransportControls.h"
#include "shell/guide/VolumeControl.h"
#include "shell/guide/VolumeSettings.h"
#include "shell/guide/forms/QtFlowDialogs.h"
#include "shell/guide/forms/QtShellMessages.h"
#include "shell/library/forms/HDEngine.h"
#include "shell/library/forms/mediaLibrary.h"
#include "shell/library/forms/queue.h"
#include "shell/library/ftp/Quorvex.h"
#include "shell/local/LocalPlaybackEvents.h"
#include "shell/local/PlayerAdaptor.h"
#include "shell/local/forms/MpvMediaControl.h"
#include "shell/model/GuidePanelModel.h"
#include "shell/playback/StreamPlayback.h"
#include "shell/playback/WarmViewerSpawner.h"
#include "shell/session/CTimeout.h"
#include "shell/session/PlayerProperties.h"
#include "shell/session/SessionData.h"
#include "shell/session/SignInFlow.h"
#include "shell/session/forms/mainPlayer.h"

class PlayerAssembly : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QString settingsPath;  // "zelto.ini"
    mainPlayer::Options window;
    // The local player's sound output ("null" for tests); empty lets it pick the desktop's.
    QString audioOutput;
    // The viewer program; empty for the one beside the shell.
    QString viewerProgram;
    // Where the sound level and mute are kept between runs; empty for the user's config folder.
    QString volumeSettingsPath;
    // A broken programme stream is tried again on this schedule before the stop sequence runs.
    ReconnectSchedule reconnect;
    // Step back up to a higher bitrate after a quiet minute (the subscriber's opt-in).
    bool bitrateBackUp = false;
    // The bus the desktop integration publishes on; empty for the session bus.
    QString desktopBusAddress;
    int bitrateQuietMs = StreamPlayback::Options::kBitrateQuietMs;
  };

  explicit PlayerAssembly(Options options, QObject* parent = nullptr);
  ~PlayerAssembly() override;

  // Reads the settings and shows the login page.
  void start();

  PlayerProperties& settings() { return settings_; }
  SignInFlow& signIn() { return *signIn_; }
  mainPlayer& window() { return *window_; }
  movieGuide* guide() const { return guideView_.guide(); }
  StreamPlayback& playback() { return *playback_; }
  TransportControls& transport() { return *transport_; }
  ViewerSpawner& viewerSpawner() { return viewerSpawner_; }
  PlayerAdaptor& mediaPlayer() { return mediaPlayer_; }
  MpvMediaControl& wmpPlayer() { return *wmpPlayer_; }
  PlayFlow& playFlow() { return *flow_; }
  DownloadQueue& downloads() { return *queue_; }
  GuideSelection& selection() { return *selection_; }
  GuidePanelModel& panel() { return panel_; }
  DesktopIntegration& desktop() { return *desktop_; }
  DesktopNotifications& notifications() { return *notifications_; }
  ChannelZapper& zapper() { return *zapper_; }
  VolumeControl& volume() { return *volume_; }
  QtFlowDialogs& dialogs() { return *dialogs_; }
  QtShellMessages& messages() { return *messages_; }
  mediaLibrary* library() const { return library_; }
  HDEngine* cacheManager() const { return cacheManager_; }
  queue* queueWindow() const { return queueWindow_; }

  // The library windows, made on first use.
  void showLibrary();
  void showCacheManager();
  void showDownloadQueue();

 private:
  movieGuide* makeGuide(QWidget* owner);
  // The library's Delete on a recording: asked, then its file (and bookmark) go.
  void deleteRecording(const MediaInfo& media, std::function<void()> removed);
  // The guide out of the way and the picture in front with the keys, where a title about to play shows.
  void showPicture();
  void onPanelButton(GuidePanelModel::Button button);
  void wireControlBar();
  // Moves the movie cache below another mounted volume (picked in the cache manager) and says so.
  bool changeDataPath(const QString& volumeRoot);

  QString settingsPath_;
  PlayerProperties settings_;
  SessionData sessionData_;
  std::unique_ptr<mainPlayer> window_;
  // Before every core that tells the desktop something, after the window it raises.
  std::unique_ptr<DesktopNotifications> notifications_;
  std::unique_ptr<SignInFlow> signIn_;
  std::unique_ptr<MainWindowPlayback> windowPlayback_;
  GuidePanelModel panel_;
  GuideViewProxy guideView_;
  std::unique_ptr<QtShellMessages> messages_;
  std::unique_ptr<QtFlowDialogs> dialogs_;
  WarmViewerSpawner viewerSpawner_;
  std::unique_ptr<StreamPlayback> playback_;
  std::unique_ptr<TransportControls> transport_;
  MpvMediaControl* wmpPlayer_ = nullptr;
  PlayerAdaptor mediaPlayer_;
  CTimeout mediaClipTimer_{1};
  CTimeout terminateWmpError_{4};
  std::unique_ptr<LocalPlaybackEvents> localEvents_;
  std::unique_ptr<LocalBarTimes> localBarTimes_;
  std::unique_ptr<NetworkWebServices> services_;
  std::unique_ptr<webfunction> hits_;
  std::unique_ptr<ShellDesktopPlayback> desktopPlayback_;
  std::unique_ptr<DesktopIntegration> desktop_;
  std::unique_ptr<VolumeSettings> volumeSettings_;
  std::unique_ptr<VolumeControl> volume_;
  std::unique_ptr<ChannelZapper> zapper_;
  std::unique_ptr<PlayFlow> flow_;
  Quorvex quorvexEngine_;
  std::unique_ptr<DownloadQueue> queue_;
  std::unique_ptr<GuideSelection> selection_;
  std::unique_ptr<OnScreenControls> onScreen_;
  QPointer<mediaLibrary> library_;
  QPointer<HDEngine> cacheManager_;
  QPointer<queue> queueWindow_;
  bool controlBarWired_ = false;
};
