// Starts a main window with its sign-in on a "zelto.ini" of the test's own and signs in through its login page.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "shell/session/PlayerProperties.h"
#include "shell/session/SessionData.h"
#include "shell/session/SignInFlow.h"
#include "shell/session/forms/mainPlayer.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

namespace kelvotest {

// The main window with the settings, the session and the sign-in that drives it, as the shell
// holds them (without the guide's playback).
struct SignInShell {
  explicit SignInShell(const mainPlayer::Options& options) : window(options, settings), signIn(settings, session, window) {
    QObject::connect(&window, &mainPlayer::loginSubmitted, &signIn, &SignInFlow::submit);
    QObject::connect(&window, &mainPlayer::exitStarted, &signIn, &SignInFlow::leave);
  }

  PlayerProperties settings;
  SessionData session;
  mainPlayer window;
  SignInFlow signIn;
};

// The settings file and "cookie.Coo" live in dir; the shell is started (login page shown).
inline std::unique_ptr<SignInShell> startShell(const QTemporaryDir& dir, PasswordStore& store, const QByteArray& ini) {
  QFile f(dir.filePath("zelto.ini"));
  if (f.open(QIODevice::WriteOnly)) f.write(ini);
  f.close();
  mainPlayer::Options o;
  o.cookiePath = dir.filePath("cookie.Coo");
  o.store = &store;
  auto shell = std::make_unique<SignInShell>(o);
  shell->settings.load(dir.filePath("zelto.ini"));
  shell->window.start();
  return shell;
}

// A "zelto.ini" that names the authentication server and keeps the movie cache inside dir.
inline QByteArray settingsFor(const QString& server, const QTemporaryDir& dir) {
  return ("ZeltoAuthServer.URL=" + server + "\r\nZeltoPlayer.path=" + dir.filePath("movies") + "\r\n").toUtf8();
}

// Types the three values as a user would and presses Enter in the password box; false when no page showed.
inline bool typeAndEnter(SignInShell& shell, const char* provider, const char* user, const char* pass) {
  LoginPage* page = shell.window.loginPage();
  if (!page || !waitUntil([&] { return page->isVisible(); })) return false;
  QTest::keyClicks(page->distributorBox(), provider);
  QTest::keyClicks(page->userbox(), user);
  QTest::keyClicks(page->passbox(), pass);
  QTest::keyClick(page->passbox(), Qt::Key_Return);
  return true;
}

}  // namespace kelvotest
