// The sign-in from the login page to the running shell.
#include "shell/session/SignInFlow.h"

#include <QDateTime>

#include "shell/session/PlayerProperties.h"
#include "shell/session/ShellVersion.h"
#include "shell/session/SignInView.h"

namespace {
// How often the wait for the guide's first page looks at the browser.
constexpr int kGuideWaitPollMs = 20;
}  // namespace

// The list is built once and shared; onLoadingStep finds the current frame by comparing the splash
// text with it.
const QStringList& SignInFlow::loadingFrames() {
  static const QStringList frames{"Loading.   ", "Loading..  ", "Loading... ", "Loading...."};
  return frames;
}

SignInFlow::SignInFlow(PlayerProperties& props, SessionData& session, SignInView& view, QObject* parent)
    : QObject(parent), props_(props), view_(view), auth_(props, session) {
  connect(&auth_, &AuthClient::statusText, this, [this](const QString& text) { view_.setSplashText(text); });
  // A failed attempt hides the splash rather than closing it, so the next submit can show it
  // again.
  connect(&auth_, &AuthClient::returnToLogin, this, [this] {
    view_.hideSplash();
    view_.showLoginAgain();
    setStage(Stage::LoginPage);
  });
  connect(&auth_, &AuthClient::movieListAccepted, this, &SignInFlow::onMovieListAccepted);
  // During LoadingGuide the URL is only stored, and a later request overwrites it. In other stages
  // the check is queued so it runs after this signal's handler returns.
  connect(&auth_, &AuthClient::updateCheckRequested, this, [this](const QString& url) {
    if (stage_ == Stage::LoadingGuide) {
      // The notice waits until the main window is up.
      pendingUpdateURL_ = url;
      updatePending_ = true;
    } else {
      QTimer::singleShot(0, this, [this, url] { runUpdateCheck(url); });
    }
  });
  loadingtimer_.setInterval(kLoadingStepMs);
  connect(&loadingtimer_, &QTimer::timeout, this, &SignInFlow::onLoadingStep);
  guideWait_.setInterval(kGuideWaitPollMs);
  connect(&guideWait_, &QTimer::timeout, this, &SignInFlow::onGuideWait);
  epgtimer_.setSingleShot(true);
  epgtimer_.setTimerType(Qt::PreciseTimer);  // never before its time: a coarse timer may fire 5 % early
  // The guide timer's end reveals the guide and moves the flow to Running.
  connect(&epgtimer_, &QTimer::timeout, this, [this] {
    view_.revealGuide();
    setStage(Stage::Running);
    emit guideRevealed();
  });
}

SignInFlow::~SignInFlow() {
  network_.reset();  // cancels a running update check before its client goes
}

// stageChanged is emitted only on a real change, so repeated calls stay silent.
void SignInFlow::setStage(Stage s) {
  if (stage_ == s) return;
  stage_ = s;
  emit stageChanged(s);
}

// prepareGuide comes after the exchange has started, so the browser engine starts while the
// exchange runs.
void SignInFlow::submit(const QString& distributor, const QString& user, const QString& pass) {
  view_.showSplash();
  setStage(Stage::SigningIn);
  auth_.authUser(distributor, user, pass);
  view_.prepareGuide();
}

void SignInFlow::leave() {
  // exiting_ is read by the update check's callback, which then reports false instead of showing
  // the notice.
  exiting_ = true;
  auth_.closeConnection();
}

void SignInFlow::onMovieListAccepted() {
  setStage(Stage::LoadingGuide);
  view_.closeLogin();
  view_.loadGuide(props_.stbEpgURL());
  view_.setSplashText(loadingFrames().first());
  loadingtimer_.start();
  // Wall-clock start of the wait, compared in onGuideWait against kGuideWaitLimitMs.
  guideWaitStarted_ = QDateTime::currentMSecsSinceEpoch();
  guideWait_.start();
}

// The frames wrap around: "Loading...." is index 3 and (3 + 1) % 4 gives "Loading.   ". If other
// text replaced the splash line, indexOf gives -1 and the animation stops advancing.
void SignInFlow::onLoadingStep() {
  const QStringList& frames = loadingFrames();
  const qsizetype at = frames.indexOf(view_.splashText());
  if (at >= 0) view_.setSplashText(frames.at((at + 1) % frames.size()));
}

void SignInFlow::onGuideWait() {
  const bool limit = QDateTime::currentMSecsSinceEpoch() - guideWaitStarted_ > kGuideWaitLimitMs;
  if (!view_.guideBusy() || limit) finishGuideWait();
}

// Both timers stop before the splash closes, so no frame is written to it afterwards. A deferred
// update check is queued only now, after the main window is up.
void SignInFlow::finishGuideWait() {
  guideWait_.stop();
  loadingtimer_.stop();
  view_.closeSplash();
  view_.showMainWindow();
  epgtimer_.start(kGuideDelayMs);
  guideLoaded_ = true;
  auth_.setGuideLoaded(true);
  setStage(Stage::GuideDelay);
  emit signedIn();
  if (updatePending_) {
    updatePending_ = false;
    QTimer::singleShot(0, this, [this] { runUpdateCheck(pendingUpdateURL_); });
  }
}

void SignInFlow::runUpdateCheck(const QString& url) {
  // A new client for every complete movie list; a check still running is dropped with its request.
  network_ = std::make_unique<QNetworkAccessManager>();
  versionClient_ = std::make_unique<VTClient>();
  // The callback reads the client that was just made. If there is no update, or the player is
  // leaving, it reports false without a notice.
  versionClient_->startCheck(url, ShellVersion::text(), *network_, [this] {
    const VTClient& vt = *versionClient_;
    if (!vt.UpdateExists() || exiting_) {
      emit updateCheckDone(false);
      return;
    }
    view_.showUpdateNotice(ShellVersion::text(), vt.LatestVersion(), vt.ProductURL());
    emit updateCheckDone(true);
  });
}
