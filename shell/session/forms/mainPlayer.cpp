// The shell's main window: start-up, sign-in flow, full-screen layout, on-screen controls and exit.
#include "shell/session/forms/mainPlayer.h"

#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QScreen>

#include "shell/session/DataPathChange.h"
#include "shell/session/PasswordStore.h"
#include "shell/session/ShellVersion.h"
#include "shell/session/forms/LoginPage.h"
#include "shell/session/forms/SimpleGuideForm.h"
#include "shell/session/forms/Twips.h"
#include "shell/session/forms/frmLogo.h"
#include "shell/session/forms/popupwindow.h"
#include "shell/session/forms/versioncontrol_window.h"

const QStringList& mainPlayer::loadingFrames() {
  static const QStringList frames{"Loading.   ", "Loading..  ", "Loading... ", "Loading...."};
  return frames;
}

mainPlayer::mainPlayer(Options options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), options_(std::move(options)), auth_(playerProp, dataBuffer_) {
  setWindowTitle(QStringLiteral("Zelto Player"));
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("mainPlayer { background: white; }"));
  if (!options_.makeGuide) options_.makeGuide = [](QWidget* owner) -> GuideForm* { return new SimpleGuideForm(owner); };

  // The viewer draws into this widget's own X11 window.
  h264Screen_ = new QWidget(this);
  h264Screen_->setObjectName(QStringLiteral("h264Screen"));
  h264Screen_->setAttribute(Qt::WA_NativeWindow);
  h264Screen_->setAutoFillBackground(true);
  h264Screen_->hide();

  exitButton_ = new QPushButton(QStringLiteral("Exit"), this);
  exitButton_->setObjectName(QStringLiteral("exitbutton"));
  exitButton_->setToolTip(QStringLiteral("Exit player"));
  fullScreenButton_ = new QPushButton(QStringLiteral("Full"), this);
  fullScreenButton_->setObjectName(QStringLiteral("full_screen_button"));
  fullScreenButton_->setToolTip(QStringLiteral("Full screen"));
  fullScreenButton_->hide();
  connect(exitButton_, &QPushButton::clicked, this, [this] {
    unloadViewer();
    ExitPlayer();
  });

  connect(&endpoint_, &MessageEndpoint::messageReceived, this, &mainPlayer::viewerMessage);
  connect(&auth_, &AuthClient::statusText, this, [this](const QString& text) {
    if (splash_) splash_->displayInfo(text);
  });
  connect(&auth_, &AuthClient::returnToLogin, this, [this] {
    if (splash_) splash_->hide();
    if (loginPage_) loginPage_->loginError();
  });
  connect(&auth_, &AuthClient::movieListAccepted, this, &mainPlayer::onMovieListAccepted);
  connect(&auth_, &AuthClient::updateCheckRequested, this, [this](const QString& url) {
    if (guidePending_) {
      // The notice waits until the main window is up.
      pendingUpdateURL_ = url;
      updatePending_ = true;
    } else {
      QTimer::singleShot(0, this, [this, url] { runUpdateCheck(url); });
    }
  });

  loadingtimer_.setInterval(1000);
  connect(&loadingtimer_, &QTimer::timeout, this, [this] {
    if (!splash_) return;
    const QStringList& frames = loadingFrames();
    const qsizetype at = frames.indexOf(splash_->statusText());
    if (at >= 0) splash_->displayInfo(frames.at((at + 1) % frames.size()));
  });
  guideWait_.setInterval(100);
  connect(&guideWait_, &QTimer::timeout, this, [this] {
    const bool limit = QDateTime::currentMSecsSinceEpoch() - guideWaitStarted_ > kGuideWaitLimitMs;
    if (!guide_ || !guide_->isBusy() || limit) finishGuideWait();
  });
  epgtimer_.setSingleShot(true);
  connect(&epgtimer_, &QTimer::timeout, this, [this] {
    if (guide_) guide_->showGuide();
    guideLoaded_ = true;
    // An update notice that came first stays in front of the guide.
    if (versionWindow_ && versionWindow_->isVisible()) versionWindow_->raise();
  });
  tmrCheckMouse_.setInterval(MouseTracker::kTickMs);
  connect(&tmrCheckMouse_, &QTimer::timeout, this, &mainPlayer::onMouseTick);
  connect(&fadeouttimer_, &QTimer::timeout, this, &mainPlayer::onFadeOut);
}

mainPlayer::~mainPlayer() {
  network_.reset();  // cancels a running update check before its client goes
  if (guide_) delete guide_->window();
  delete loginPage_.data();
  delete splash_.data();
  delete versionWindow_.data();
}

void mainPlayer::start() {
  playerProp.load(options_.settingsPath);
  QPalette pal = h264Screen_->palette();
  pal.setColor(QPalette::Window, QColor(1, 2, 1));
  h264Screen_->setPalette(pal);
  General::setMediaFullScreenQuery([this] { return mediaFullScreen(); });
  layOut();

  splash_ = new frmLogo();
  if (!guideLoaded_) {
    static NullPasswordStore noStore;
    loginPage_ = new LoginPage(playerProp, options_.cookiePath, options_.store ? *options_.store : noStore);
    connect(loginPage_, &LoginPage::submitted, this, [this](const QString& d, const QString& u, const QString& p) {
      if (splash_) {
        splash_->show();
        splash_->raise();
      }
      authUser(d, u, p);
    });
    connect(loginPage_, &LoginPage::exitRequested, this, &mainPlayer::ExitPlayer);
    Twips::showFullScreenOnPrimary(loginPage_);
  }
  fadeouttimer_.start(MouseTracker::kIdleFadeMs);
  tmrCheckMouse_.start();
}

void mainPlayer::layOut() {
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
  setGeometry(screen);
  h264Screen_->setGeometry(0, screen.height() / 8, screen.width(), int(screen.height() * 0.65));
  exitButton_->setGeometry(screen.width() - Twips::toPixels(1500), Twips::toPixels(250), Twips::toPixels(1200), Twips::toPixels(450));
  fullScreenButton_->setGeometry(screen.width() - Twips::toPixels(2000), Twips::toPixels(250), Twips::toPixels(450), Twips::toPixels(450));
}

void mainPlayer::authUser(const QString& distributor, const QString& user, const QString& pass) {
  auth_.authUser(distributor, user, pass);
}

void mainPlayer::onMovieListAccepted() {
  guidePending_ = true;
  if (loginPage_) {
    loginPage_->close();
    loginPage_->deleteLater();
    loginPage_ = nullptr;
  }
  if (!guide_) guide_ = options_.makeGuide(this);
  guide_->loadFirstPage(playerProp.stbEpgURL());
  if (splash_) splash_->displayInfo(loadingFrames().first());
  loadingtimer_.start();
  guideWaitStarted_ = QDateTime::currentMSecsSinceEpoch();
  guideWait_.start();
}

void mainPlayer::finishGuideWait() {
  guideWait_.stop();
  loadingtimer_.stop();
  if (splash_) {
    splash_->close();
    splash_->deleteLater();
    splash_ = nullptr;
  }
  Twips::showFullScreenOnPrimary(this);
  epgtimer_.start(2000);
  guideLoaded_ = true;
  auth_.setGuideLoaded(true);
  guidePending_ = false;
  emit signedIn();
  if (updatePending_) {
    updatePending_ = false;
    QTimer::singleShot(0, this, [this] { runUpdateCheck(pendingUpdateURL_); });
  }
}

void mainPlayer::runUpdateCheck(const QString& url) {
  // A new client for every complete movie list; a check still running is dropped with its request.
  network_ = std::make_unique<QNetworkAccessManager>();
  versionClient_ = std::make_unique<VTClient>();
  versionClient_->startCheck(url, ShellVersion::text(), *network_, [this] {
    const VTClient& vt = *versionClient_;
    if (!vt.UpdateExists() || trying_to_exit) {
      emit updateCheckDone(false);
      return;
    }
    if (!versionWindow_) {
      versionWindow_ = new versioncontrol_window();
      connect(versionWindow_, &versioncontrol_window::okClicked, this, [this] {
        unloadViewer();
        ExitPlayer();
      });
    }
    versionWindow_->show();
    versionWindow_->Label1()->setText(
        versioncontrol_window::noticeText(ShellVersion::text(), vt.LatestVersion(), vt.ProductURL()));
    versionWindow_->raise();
    emit updateCheckDone(true);
  });
}

void mainPlayer::loadStbEProgramGuide() {
  activateWindow();
  if (guide_) guide_->showGuide();
}

bool mainPlayer::changeDataPath(const QString& volumeRoot) {
  const DataPathChangeResult r = ::changeDataPath(playerProp, volumeRoot, isDownloadingMedia(), options_.settingsPath);
  General::showMessage(r.message);
  return r.ok;
}

void mainPlayer::onMouseTick() {
  MouseTracker::Situation s;
  s.exiting = trying_to_exit;
  s.ppvConfirmationOpen = ppvConfirmationOpen();
  s.mediaFullScreen = mediaFullScreen();
  switch (tracker_.tick(QCursor::pos(), s)) {
    case MouseTracker::Action::None:
      return;
    case MouseTracker::Action::RestartFade:
      fadeouttimer_.start(MouseTracker::kShowAfterMoveMs);
      return;
    case MouseTracker::Action::LeaveMediaFullScreen:
      fadeouttimer_.start(MouseTracker::kShowAfterMoveMs);
      leaveMediaFullScreen();
      return;
    case MouseTracker::Action::ShowControls:
      fadeouttimer_.start(MouseTracker::kShowAfterMoveMs);
      exitButton_->show();
      showPlaybackControls();
      return;
  }
}

void mainPlayer::onFadeOut() {
  if (viewerPlaying() && !(guide_ && guide_->isGuideVisible())) {
    exitButton_->hide();
    fullScreenButton_->hide();
    hidePlaybackControls();
  }
  fadeouttimer_.start(MouseTracker::kIdleFadeMs);
}

void mainPlayer::ExitPlayer() {
  trying_to_exit = true;
  auth_.closeConnection();
  if (ppvConfirmationOpen()) return;
  tmrCheckMouse_.stop();
  fadeouttimer_.stop();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible()) w->close();
  if (guide_) guide_->hideGuide();
  close();
  emit exited();
}
