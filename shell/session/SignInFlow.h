// The sign-in from the login page to the running shell: the authentication exchange with its status
// lines on the splash, the guide's first page loaded behind the loading animation, the main window,
// the guide revealed after its timer, and the update check once the main window is up.
#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QTimer>

#include <memory>

#include "shell/session/AuthClient.h"
#include "shell/session/VTClient.h"

class PlayerProperties;
class SessionData;
class SignInView;

class SignInFlow : public QObject {
  Q_OBJECT
 public:
  enum class Stage {
    LoginPage,     // the login page waits for the subscriber
    SigningIn,     // the authentication exchange runs, its lines on the splash
    LoadingGuide,  // the movie list was accepted; the guide's first page loads behind the animation
    GuideDelay,    // the main window shows; the guide follows after its timer
    Running,       // the guide has been revealed
  };
  Q_ENUM(Stage)

  // The loading animation's four steps, all of one length so the line does not jump.
  static const QStringList& loadingFrames();
  // Longest wait for the guide's first page before the main window shows anyway.
  static constexpr int kGuideWaitLimitMs = 60000;
  // The guide shows this long after the main window (the guide timer).
  static constexpr int kGuideDelayMs = 2000;
  static constexpr int kLoadingStepMs = 1000;

  SignInFlow(PlayerProperties& props, SessionData& session, SignInView& view, QObject* parent = nullptr);
  ~SignInFlow() override;

  AuthClient& authClient() { return auth_; }
  Stage stage() const { return stage_; }
  bool guideLoaded() const { return guideLoaded_; }
  // The player exits: the connection closes and a late update notice is not shown any more.
  void leave();

  // The login page's values as typed: the splash shows and the exchange starts.
  void submit(const QString& distributor, const QString& user, const QString& pass);

 signals:
  void stageChanged(SignInFlow::Stage stage);
  // The main window is up.
  void signedIn();
  // The guide timer revealed the guide.
  void guideRevealed();
  void updateCheckDone(bool noticeShown);

 private:
  void setStage(Stage s);
  void onMovieListAccepted();
  void onLoadingStep();
  void onGuideWait();
  void finishGuideWait();
  void runUpdateCheck(const QString& url);

  PlayerProperties& props_;
  SignInView& view_;
  AuthClient auth_;
  Stage stage_ = Stage::LoginPage;
  QTimer loadingtimer_, guideWait_, epgtimer_;
  qint64 guideWaitStarted_ = 0;
  bool guideLoaded_ = false;
  bool exiting_ = false;
  bool updatePending_ = false;
  QString pendingUpdateURL_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::unique_ptr<VTClient> versionClient_;
};
