// The shell's main window: start-up, sign-in flow, full-screen layout, on-screen controls and exit.
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "shell/session/AuthClient.h"
#include "shell/session/CTimeout.h"
#include "shell/session/MessageEndpoint.h"
#include "shell/session/MouseTracker.h"
#include "shell/session/PlayerProperties.h"
#include "shell/session/SessionData.h"
#include "shell/session/VTClient.h"

#include "shell/session/forms/LoginPage.h"
#include "shell/session/forms/frmLogo.h"
#include "shell/session/forms/versioncontrol_window.h"

class GuideForm;
class PasswordStore;
class QNetworkAccessManager;

class mainPlayer : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString settingsPath;  // "zelto.ini"
    QString cookiePath;    // "cookie.Coo"
    PasswordStore* store = nullptr;
    // Makes the guide form once the sign-in succeeded (default: the plain WebEngine guide).
    std::function<GuideForm*(QWidget* owner)> makeGuide;
  };

  // The loading animation's four steps, all of one length so the line does not jump.
  static const QStringList& loadingFrames();
  // Longest wait for the guide's first page before the main window shows anyway.
  static constexpr int kGuideWaitLimitMs = 60000;

  explicit mainPlayer(Options options, QWidget* parent = nullptr);
  ~mainPlayer() override;

  // Runs the start-up (settings, endpoint, layout, login page).
  void start();

  PlayerProperties playerProp;
  bool trying_to_exit = false;

  void authUser(const QString& distributor, const QString& user, const QString& pass);
  QString getXMLAttributes(const QString& item) const { return dataBuffer_.getXMLAttributes(item); }
  void ExitPlayer();
  void loadStbEProgramGuide();
  // Moves the movie cache below another mounted volume (picked in the cache manager) and tells the user.
  bool changeDataPath(const QString& volumeRoot);
  bool guideLoaded() const { return guideLoaded_; }

  AuthClient& authClient() { return auth_; }
  LoginPage* loginPage() const { return loginPage_; }
  frmLogo* splash() const { return splash_; }
  GuideForm* guide() const { return guide_; }
  versioncontrol_window* versionWindow() const { return versionWindow_; }
  QWidget* h264Screen() const { return h264Screen_; }
  QPushButton* exitbutton() const { return exitButton_; }
  winmsg::Handle messageHandle() const { return endpoint_.handle(); }

  // Hooks that the viewer control and local playback fill in later.
  std::function<bool()> viewerPlaying = [] { return false; };
  std::function<void()> unloadViewer = [] {};
  std::function<bool()> ppvConfirmationOpen = [] { return false; };
  std::function<bool()> mediaFullScreen = [] { return false; };
  std::function<bool()> isDownloadingMedia = [] { return false; };
  std::function<void()> leaveMediaFullScreen = [] {};
  // The menu button and the control bar come and go with the exit button.
  std::function<void()> showPlaybackControls = [] {};
  std::function<void()> hidePlaybackControls = [] {};

 signals:
  // Every posted message of the viewer; the viewer-control handler connects here.
  void viewerMessage(quint64 message, qint64 wParam, qint64 lParam);
  void signedIn();
  void updateCheckDone(bool noticeShown);
  void exited();

 private:
  void onMovieListAccepted();
  void finishGuideWait();
  void runUpdateCheck(const QString& url);
  void onMouseTick();
  void onFadeOut();
  void layOut();

  Options options_;
  SessionData dataBuffer_;
  AuthClient auth_;
  MessageEndpoint endpoint_;
  MouseTracker tracker_;
  QPointer<LoginPage> loginPage_;
  QPointer<frmLogo> splash_;
  GuideForm* guide_ = nullptr;
  QPointer<versioncontrol_window> versionWindow_;
  QWidget* h264Screen_;
  QPushButton* exitButton_;
  QPushButton* fullScreenButton_;
  QTimer loadingtimer_, fadeouttimer_, tmrCheckMouse_, epgtimer_, guideWait_;
  qint64 guideWaitStarted_ = 0;
  CTimeout mediaClipTimer_{1};
  CTimeout terminateWmpError_{4};
  bool guideLoaded_ = false;
  bool guidePending_ = false;
  QString pendingUpdateURL_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::unique_ptr<VTClient> versionClient_;
  bool updatePending_ = false;
};
