// The shell's main window: the windows of the sign-in as the sign-in flow drives them, the picture
// area and the local player's place, the on-screen controls that follow the mouse, and exit. It shows
// and reports what the subscriber asks; the settings, the sign-in and the session are the shell's.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "shell/session/ControlBarModel.h"
#include "shell/session/MessageEndpoint.h"
#include "shell/session/MouseTracker.h"
#include "shell/session/OnScreenPlayback.h"
#include "shell/session/SignInView.h"

#include "shell/session/forms/LoginPage.h"
#include "shell/session/forms/frmLogo.h"
#include "shell/session/forms/menu_button.h"
#include "shell/session/forms/navigation.h"
#include "shell/session/forms/versioncontrol_window.h"

class GuideForm;
class PasswordStore;
class PlayerProperties;

class mainPlayer : public QWidget, public SignInView {
  Q_OBJECT
 public:
  struct Options {
    QString cookiePath;  // "cookie.Coo"
    PasswordStore* store = nullptr;
    // Makes the guide form once the sign-in succeeded (default: the plain WebEngine guide).
    std::function<GuideForm*(QWidget* owner)> makeGuide;
  };

  // The window's own colour and the picture area's resting colour (red 1, green 2, blue 1).
  static QColor background() { return QColor(0x0a, 0x0f, 0x1c); }
  static QColor pictureAreaColour() { return QColor(1, 2, 1); }

  // The settings are read for the login page (language, links); they must be loaded before start().
  mainPlayer(Options options, const PlayerProperties& settings, QWidget* parent = nullptr);
  ~mainPlayer() override;

  // Lays the window out and shows the login page.
  void start();

  bool trying_to_exit = false;

  // What plays; the shell wires it once playback exists (nothing plays before).
  void setPlayback(OnScreenPlayback* playback) { playback_ = playback ? playback : &noPlayback_; }
  // The local player's picture takes its place on the window (hidden until it plays).
  void setMediaWidget(QWidget* widget);

  void ExitPlayer();
  // The player's own exit, whatever asked for it (Exit, the window manager's close, SIGTERM): what
  // plays stops, a download stays resumable, every window goes.
  void requestExit();
  // The desktop session ends (SIGTERM, SIGINT, SIGHUP): a question still open counts as cancelled
  // instead of holding the exit, and the exit runs as it does otherwise.
  void endSession();
  // Shows the guide and brings it to the front.
  void loadStbEProgramGuide();
  LoginPage* loginPage() const { return loginPage_; }
  frmLogo* splash() const { return splash_; }
  GuideForm* guide() const { return guide_; }
  versioncontrol_window* versionWindow() const { return versionWindow_; }
  QWidget* h264Screen() const { return h264Screen_; }
  QPushButton* exitbutton() const { return exitButton_; }
  QPushButton* full_screen_button() const { return fullScreenButton_; }
  ControlBarModel& navigationModel() { return navigationModel_; }
  // The control bar and the menu button window; null until the sign-in succeeded.
  navigation* navigationBar() const { return navigation_; }
  menu_button* menuButton() const { return menuButton_; }
  winmsg::Handle messageHandle() const { return endpoint_.handle(); }

  // The picture area and its buttons, as playback drives them (the shell hands them on).
  void resetPictureArea();
  void showPictureNote(const QString& text);
  // Pausing: the picture the viewer drew stays, dimmed with a pause mark, until a viewer draws
  // again (held false); it never goes black.
  // paused: with the pause mark; without it the picture only bridges to the next viewer's.
  void holdPicture(bool held, bool paused = true);
  bool holdsPicture() const;
  // The look of the buttons the player draws over the picture (Exit, Full), the menu button's.
  static QString onScreenButtonStyle();
  void layOutPictureArea(bool fullScreen);
  void showMenuAndExitButtons();
  void setFullScreenButtonVisible(bool visible);
  void focusMainWindow();

 signals:
  // Every message posted to the main window's own endpoint.
  void viewerMessage(quint64 message, qint64 wParam, qint64 lParam);
  // The login page's values as the subscriber submitted them.
  void loginSubmitted(const QString& distributor, const QString& user, const QString& pass);
  // The exit began (the sign-in's connection goes now, even while a confirmation holds the rest).
  void exitStarted();
  void exited();
  // The picture area's keys (the typed text; escape for Esc), double click and new size.
  void pictureKey(const QString& text, bool escape);
  void pictureDoubleClicked();
  void pictureResized();
  // Every key pressed in the picture area by its key code (Page Up and Down, the arrows), beside
  // pictureKey; and wheel notches over it (positive away from the user).
  void pictureKeyCode(int key);
  // Ctrl+R in the picture area or on the bar: record the live channel, or stop recording.
  void recordKeyPressed();
  void pictureWheel(int notches);
  void fullScreenButtonClicked();
  void menuButtonClicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // SignInView.
  void showSplash() override;
  void setSplashText(const QString& text) override;
  QString splashText() const override;
  void closeSplash() override;
  void hideSplash() override;
  void showLoginAgain() override;
  void closeLogin() override;
  void prepareGuide() override;
  void loadGuide(const QString& url) override;
  bool guideBusy() const override;
  void showMainWindow() override;
  void revealGuide() override;
  void showUpdateNotice(const QString& current, const QString& latest, const QString& productURL) override;

  // Keys typed while the control bar or the menu button holds the focus reach the picture.
  void routePictureKeys(QWidget* window);
  bool pictureKeyEvent(QObject* watched, QEvent* event);
  void onMouseTick();
  void onFadeOut();
  void layOut();
  void placeOnScreenButtons();

  Options options_;
  const PlayerProperties& settings_;
  MessageEndpoint endpoint_;
  MouseTracker tracker_;
  NoPlayback noPlayback_;
  OnScreenPlayback* playback_ = &noPlayback_;
  ControlBarModel navigationModel_;
  QPointer<LoginPage> loginPage_;
  QPointer<frmLogo> splash_;
  bool queriesFullScreen_ = false;  // the message windows ask this window about full screen
  GuideForm* guide_ = nullptr;
  QPointer<versioncontrol_window> versionWindow_;
  QPointer<navigation> navigation_;
  QPointer<menu_button> menuButton_;
  QWidget* h264Screen_;
  QLabel* pictureNote_;  // painted by Qt into the picture area's window, seen while no viewer draws
  QPointer<QWidget> mediaWidget_;
  QPushButton* exitButton_;
  class HeldPicture* heldPicture_ = nullptr;
  QPushButton* fullScreenButton_;
  QTimer fadeouttimer_, tmrCheckMouse_;
  int wheelRest_ = 0;  // eighths of a degree turned over the picture short of a whole notch
};
