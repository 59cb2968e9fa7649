// The shell's main window: the windows of the sign-in, the picture area and the local player's place,
// the on-screen controls that follow the mouse, and exit.
#include "shell/session/forms/mainPlayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include "shell/session/PasswordStore.h"
#include "shell/session/forms/GuideForm.h"
#include "shell/session/forms/HeldPicture.h"
#include "shell/session/forms/OverlayWindow.h"
#include "shell/session/forms/SimpleGuideForm.h"
#include "shell/session/forms/Twips.h"
#include "shell/session/forms/menu_button.h"
#include "shell/session/forms/navigation.h"
#include "shell/session/forms/popupwindow.h"
#include "shell/session/forms/WindowStack.h"

namespace {
// Where the local player's picture sits: below the top eighth, 65 % of the screen's height.
constexpr double kMediaTop = 1.0 / 8;
constexpr double kMediaHeight = 0.65;
}  // namespace

mainPlayer::mainPlayer(Options options, const PlayerProperties& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), options_(std::move(options)), settings_(settings) {
  setWindowTitle(QStringLiteral("Zelto Player"));
  WindowStack::setMainWindow(this);
  // Dark from the first frame: the guide paints over it without a white flash.
  QPalette own = palette();
  own.setColor(QPalette::Window, background());
  setPalette(own);
  setAutoFillBackground(true);
  if (!options_.makeGuide) options_.makeGuide = [](QWidget* owner) -> GuideForm* { return new SimpleGuideForm(owner); };

  // The viewer draws into this widget's own X11 window.
  h264Screen_ = new QWidget(this);
  h264Screen_->setObjectName(QStringLiteral("h264Screen"));
  h264Screen_->setAttribute(Qt::WA_NativeWindow);
  h264Screen_->setAutoFillBackground(true);
  h264Screen_->setFocusPolicy(Qt::StrongFocus);
  h264Screen_->installEventFilter(this);
  pictureNote_ = new QLabel(h264Screen_);
  pictureNote_->setObjectName(QStringLiteral("pictureNote"));
  pictureNote_->setAlignment(Qt::AlignCenter);
  pictureNote_->setStyleSheet(QStringLiteral("color: #e0e0e0; font-size: 28px; background: transparent;"));
  pictureNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
  pictureNote_->hide();

  heldPicture_ = new HeldPicture(h264Screen_);

  exitButton_ = new QPushButton(QStringLiteral("Exit"), this);
  exitButton_->setObjectName(QStringLiteral("exitbutton"));
  exitButton_->setToolTip(QStringLiteral("Exit player"));
  fullScreenButton_ = new QPushButton(QStringLiteral("Full"), this);
  fullScreenButton_->setObjectName(QStringLiteral("full_screen_button"));
  fullScreenButton_->setToolTip(QStringLiteral("Full screen"));
  fullScreenButton_->hide();
  // Windows of their own above the picture area's: the viewer draws into that whole window, and
  // buttons painted on the main window beneath it would be drawn over. They wear the menu button's look.
  for (QPushButton* b : {exitButton_, fullScreenButton_}) {
    b->setAttribute(Qt::WA_NativeWindow);
    b->setStyleSheet(onScreenButtonStyle());
    b->setFocusPolicy(Qt::NoFocus);
    OverlayWindow::prepare(b);
  }
  connect(exitButton_, &QPushButton::clicked, this, &mainPlayer::requestExit);
  connect(fullScreenButton_, &QPushButton::clicked, this, &mainPlayer::fullScreenButtonClicked);

  connect(&endpoint_, &MessageEndpoint::messageReceived, this, &mainPlayer::viewerMessage);
  tmrCheckMouse_.setInterval(MouseTracker::kTickMs);
  connect(&tmrCheckMouse_, &QTimer::timeout, this, &mainPlayer::onMouseTick);
  connect(&fadeouttimer_, &QTimer::timeout, this, &mainPlayer::onFadeOut);
}

mainPlayer::~mainPlayer() {
  // The message windows would otherwise ask a window that is gone whether media fills the screen.
  if (queriesFullScreen_) General::setMediaFullScreenQuery({});
  if (guide_) delete guide_->window();
  delete loginPage_.data();
  delete splash_.data();
  delete versionWindow_.data();
}

void mainPlayer::start() {
  resetPictureArea();
  General::setMediaFullScreenQuery([this] { return playback_->mediaFullScreen(); });
  queriesFullScreen_ = true;
  layOut();

  splash_ = new frmLogo();
  static NullPasswordStore noStore;
  loginPage_ = new LoginPage(settings_, options_.cookiePath, options_.store ? *options_.store : noStore);
  connect(loginPage_, &LoginPage::submitted, this, &mainPlayer::loginSubmitted);
  connect(loginPage_, &LoginPage::exitRequested, this, &mainPlayer::ExitPlayer);
  Twips::showFullScreenOnPrimary(loginPage_);
  fadeouttimer_.start(MouseTracker::kIdleFadeMs);
  tmrCheckMouse_.start();
}

void mainPlayer::layOut() {
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry() : QRect(0, 0, 1024, 768);
  setGeometry(screen);
  layOutPictureArea(false);
  if (mediaWidget_)
    mediaWidget_->setGeometry(0, int(screen.height() * kMediaTop), screen.width(), int(screen.height() * kMediaHeight));
  const int top = Twips::toPixels(250), height = Twips::toPixels(450);
  // The buttons' look asks for more room than the old measures (a text button is at least 80 pixels
  // wide before its padding): each gets what it asks, Exit at the right edge and Full left of it.
  const int exitWidth = std::max(Twips::toPixels(1200), exitButton_->sizeHint().width());
  const int exitLeft = std::min(screen.width() - Twips::toPixels(1500), screen.width() - exitWidth);
  exitButton_->setGeometry(exitLeft, top, exitWidth, height);
  const int fullWidth = std::max(Twips::toPixels(450), fullScreenButton_->sizeHint().width());
  fullScreenButton_->setGeometry(exitLeft - Twips::toPixels(50) - fullWidth, top, fullWidth, height);
  placeOnScreenButtons();
}

void mainPlayer::setMediaWidget(QWidget* widget) {
  mediaWidget_ = widget;
  if (!widget) return;
  // Reparenting would give the widget a new native window, and the player drawing into the old one
  // would be left with nothing.
  if (widget->parentWidget() != this) widget->setParent(this);
  widget->setObjectName(QStringLiteral("wmpPlayer"));
  widget->hide();
  layOut();
  exitButton_->raise();
  fullScreenButton_->raise();
}

// ---- the windows of the sign-in ----------------------------------------------------------------

void mainPlayer::showSplash() {
  if (!splash_) return;
  splash_->show();
  splash_->raise();
}

void mainPlayer::setSplashText(const QString& text) {
  if (splash_) splash_->displayInfo(text);
}

QString mainPlayer::splashText() const { return splash_ ? splash_->statusText() : QString(); }

void mainPlayer::closeSplash() {
  if (!splash_) return;
  splash_->close();
  splash_->deleteLater();
  splash_ = nullptr;
}

void mainPlayer::hideSplash() {
  if (splash_) splash_->hide();
}

void mainPlayer::showLoginAgain() {
  if (loginPage_) loginPage_->loginError();
}

void mainPlayer::closeLogin() {
  if (!loginPage_) return;
  loginPage_->close();
  loginPage_->deleteLater();
  loginPage_ = nullptr;
}

void mainPlayer::prepareGuide() {
  if (!guide_) guide_ = options_.makeGuide(this);
  guide_->startEngine();
}

void mainPlayer::loadGuide(const QString& url) {
  if (!guide_) guide_ = options_.makeGuide(this);
  guide_->loadFirstPage(url);
}

bool mainPlayer::guideBusy() const { return guide_ && guide_->isLoading(); }

void mainPlayer::showMainWindow() {
  Twips::showFullScreenOnPrimary(this);
  if (!menuButton_) {
    menuButton_ = new menu_button(this);
    connect(menuButton_, &menu_button::clicked, this, &mainPlayer::menuButtonClicked);
    routePictureKeys(menuButton_);
  }
  menuButton_->placeOver(this);
  menuButton_->show();
  if (!navigation_) {
    navigation_ = new navigation(navigationModel_, this);
    routePictureKeys(navigation_);
  }
  navigation_->placeOver(this);
  navigationModel_.hideBar();
}

void mainPlayer::revealGuide() {
  if (guide_) guide_->showGuide();
  // An update notice that came first stays in front of the guide.
  if (versionWindow_ && versionWindow_->isVisible()) versionWindow_->raise();
}

void mainPlayer::showUpdateNotice(const QString& current, const QString& latest, const QString& productURL) {
  if (!versionWindow_) {
    versionWindow_ = new versioncontrol_window();
    connect(versionWindow_, &versioncontrol_window::okClicked, this, &mainPlayer::requestExit);
  }
  versionWindow_->show();
  versionWindow_->Label1()->setText(versioncontrol_window::noticeText(current, latest, productURL));
  versionWindow_->raise();
}

// ---- the picture area and the on-screen buttons -------------------------------------------------

void mainPlayer::resetPictureArea() {
  QPalette pal = h264Screen_->palette();
  pal.setColor(QPalette::Window, pictureAreaColour());
  h264Screen_->setPalette(pal);
  h264Screen_->update();
}

void mainPlayer::showPictureNote(const QString& text) {
  pictureNote_->setText(text);
  pictureNote_->setGeometry(h264Screen_->rect());
  pictureNote_->setVisible(!text.isEmpty());
}

namespace {
// A window that went this recently may still have left its pixels on the picture area.
constexpr int kUncoveredMs = 1500;
}  // namespace

void mainPlayer::holdPicture(bool held, bool paused) {
  if (!held) {
    heldPicture_->release();
    return;
  }
  QScreen* screen = h264Screen_->screen();
  if (!screen || !h264Screen_->isVisible()) return;
  const QRect area(h264Screen_->mapToGlobal(QPoint(0, 0)), h264Screen_->size());
  // What the viewer drew, as the screen shows it; where the shell's own windows lie over it (bar,
  // menu button, pop-ups, these buttons) the screen shows them instead, and they are left out.
  const QImage shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  QList<QRect> covered;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible() && w->windowType() != Qt::Desktop) covered << w->frameGeometry().translated(-area.topLeft());
  // A compositing manager draws what a window uncovers again by itself; a bare X server leaves it.
  if (!OverlayWindow::translucencyAvailable())
    for (const QRect& r : OverlayWindow::recentlyUncovered(kUncoveredMs)) covered << r.translated(-area.topLeft());
  for (QWidget* b : {static_cast<QWidget*>(exitButton_), static_cast<QWidget*>(fullScreenButton_)})
    if (b->isVisible()) covered << QRect(b->mapToGlobal(QPoint(0, 0)) - area.topLeft(), b->size());
  heldPicture_->hold(shot, covered, paused);
  pictureNote_->raise();
}

bool mainPlayer::holdsPicture() const { return heldPicture_->holding(); }

QString mainPlayer::onScreenButtonStyle() {
  return QStringLiteral(
      "QPushButton { color: white; border: 1px solid #4a5d85; border-radius: 0px; font-size: 16px; font-weight: bold;"
      " padding: 0 8px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #26324a, stop:1 #05080f); }"
      "QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a4b6e, stop:1 #101826); }"
      "QPushButton:pressed { background: #4a5d85; }"
      "QPushButton:focus { border: 2px solid #ffd24a; }");
}

void mainPlayer::layOutPictureArea(bool /*fullScreen*/) {
  // Both modes give the picture area the whole window; the mode is only remembered by the launcher.
  h264Screen_->setGeometry(rect());
  pictureNote_->setGeometry(h264Screen_->rect());
  if (heldPicture_->holding()) heldPicture_->setGeometry(h264Screen_->rect());
  h264Screen_->lower();
}

void mainPlayer::showMenuAndExitButtons() {
  if (menuButton_) menuButton_->show();
  exitButton_->show();
}

void mainPlayer::setFullScreenButtonVisible(bool visible) {
  fullScreenButton_->setVisible(visible);
  if (visible) {
    placeOnScreenButtons();
    fullScreenButton_->raise();
  }
}

void mainPlayer::placeOnScreenButtons() {
  // Their own X windows keep the size they were made with (100x30) through a resize while hidden:
  // the window is told the widget's geometry itself, or a wider "Full" would cover Exit.
  for (QWidget* b : {static_cast<QWidget*>(exitButton_), static_cast<QWidget*>(fullScreenButton_)})
    if (QWindow* w = b->windowHandle()) w->setGeometry(b->geometry());
}

void mainPlayer::focusMainWindow() {
  activateWindow();
  if (h264Screen_->isVisible()) h264Screen_->setFocus();
}

void mainPlayer::routePictureKeys(QWidget* window) {
  window->installEventFilter(this);
  for (QWidget* child : window->findChildren<QWidget*>()) child->installEventFilter(this);
}

bool mainPlayer::pictureKeyEvent(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // The bar's buttons keep what moves between them and presses them; every other key is the picture's.
  if (watched != h264Screen_) {
    switch (key->key()) {
      case Qt::Key_Tab:
      case Qt::Key_Backtab:
      case Qt::Key_Return:
      case Qt::Key_Enter:
        return false;
      default:
        break;
    }
  }
  if (key->key() == Qt::Key_R && (key->modifiers() & Qt::ControlModifier)) {
    emit recordKeyPressed();
    return true;
  }
  emit pictureKey(key->text(), key->key() == Qt::Key_Escape);
  emit pictureKeyCode(key->key());
  return true;
}

bool mainPlayer::eventFilter(QObject* watched, QEvent* event) {
  if (pictureKeyEvent(watched, event)) return true;
  // The window manager's close of the bar or the menu button (Alt+F4 once a click gave it the focus)
  // is the player's exit, as on the main window; the exit's own close() of them is not spontaneous.
  if (event->type() == QEvent::Close && event->spontaneous() && (watched == navigation_ || watched == menuButton_)) {
    event->ignore();
    requestExit();
    return true;
  }
  if (watched == h264Screen_) {
    switch (event->type()) {
      case QEvent::Wheel: {
        // 120 eighths of a degree make one notch; touch pads send them in small pieces.
        wheelRest_ += static_cast<QWheelEvent*>(event)->angleDelta().y();
        const int notches = wheelRest_ / 120;
        wheelRest_ -= notches * 120;
        if (notches) emit pictureWheel(notches);
        return true;
      }
      case QEvent::MouseButtonDblClick:
        emit pictureDoubleClicked();
        return true;
      case QEvent::Resize:
        emit pictureResized();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void mainPlayer::loadStbEProgramGuide() {
  activateWindow();
  if (guide_) guide_->showGuide();
}

// ---- the mouse ----------------------------------------------------------------------------------

void mainPlayer::onMouseTick() {
  MouseTracker::Situation s;
  s.exiting = trying_to_exit;
  s.ppvConfirmationOpen = playback_->ppvConfirmationOpen();
  s.mediaFullScreen = playback_->mediaFullScreen();
  switch (tracker_.tick(QCursor::pos(), s)) {
    case MouseTracker::Action::None:
      return;
    case MouseTracker::Action::RestartFade:
      fadeouttimer_.start(MouseTracker::kShowAfterMoveMs);
      return;
    case MouseTracker::Action::LeaveMediaFullScreen:
      fadeouttimer_.start(MouseTracker::kShowAfterMoveMs);
      playback_->leaveMediaFullScreen();
      return;
    case MouseTracker::Action::ShowControls:
      fadeouttimer_.start(MouseTracker::kShowAfterMoveMs);
      exitButton_->show();
      if (menuButton_) menuButton_->show();  // made with the main window, once the sign-in is through
      playback_->showPlaybackControls();
      return;
  }
}

void mainPlayer::onFadeOut() {
  if (playback_->programmePlaying() && !(guide_ && guide_->isGuideVisible())) {
    if (menuButton_) menuButton_->hide();
    exitButton_->hide();
    fullScreenButton_->hide();
    playback_->hidePlaybackControls();
  }
  fadeouttimer_.start(MouseTracker::kIdleFadeMs);
}

void mainPlayer::requestExit() {
  playback_->shutDown();
  ExitPlayer();
}

void mainPlayer::endSession() {
  playback_->dropQuestions();
  requestExit();
}

void mainPlayer::closeEvent(QCloseEvent* event) {
  // The window manager's close (Alt+F4, the taskbar) is the player's exit; a hidden main window
  // would leave the process, the viewer and a download running with nothing to end them.
  if (trying_to_exit) {
    QWidget::closeEvent(event);
    return;
  }
  event->ignore();
  requestExit();
}

void mainPlayer::ExitPlayer() {
  trying_to_exit = true;
  emit exitStarted();
  if (playback_->ppvConfirmationOpen()) return;
  // The questions the windows' closing answers "no" start nothing any more (no viewer after the exit).
  playback_->dropQuestions();
  tmrCheckMouse_.stop();
  fadeouttimer_.stop();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible()) w->close();
  if (guide_) guide_->hideGuide();
  close();
  emit exited();
}
