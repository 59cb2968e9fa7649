// The windows of the sign-in as the sign-in flow drives them: splash, login page, guide, main window
// and the update notice. The main window implements it; tests fake it.
#pragma once

#include <QString>

class SignInView {
 public:
  virtual ~SignInView() = default;

  virtual void showSplash() = 0;
  virtual void setSplashText(const QString& text) = 0;
  virtual QString splashText() const = 0;
  // The splash goes for good (the main window follows).
  virtual void closeSplash() = 0;
  // The splash hides and stays for the next attempt.
  virtual void hideSplash() = 0;
  // The login page again after a failed attempt, with its fields kept.
  virtual void showLoginAgain() = 0;
  virtual void closeLogin() = 0;
  // Makes the guide, hidden, and starts its browser engine: the engine's start then overlaps the
  // authentication exchange instead of following it.
  virtual void prepareGuide() = 0;
  // Loads the guide's first page while the guide stays hidden.
  virtual void loadGuide(const QString& url) = 0;
  // True while the guide's loading browser has its first page under way.
  virtual bool guideBusy() const = 0;
  // The main window full screen with its menu button; the control bar placed and hidden.
  virtual void showMainWindow() = 0;
  virtual void revealGuide() = 0;
  // The update notice naming the newest version; its button ends the shell.
  virtual void showUpdateNotice(const QString& current, const QString& latest, const QString& productURL) = 0;
};
