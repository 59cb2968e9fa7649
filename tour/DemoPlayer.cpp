// The whole player in this process on a demo headend, signed in the way a subscriber does it.
#include "tour/DemoPlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "devkit/EventLoopWaits.h"

using kelvotest::waitUntil;

DemoPlayer::DemoPlayer(kelvotest::DemoHeadend& headend, Options options)
    : headend_(headend), options_(std::move(options)) {}

bool DemoPlayer::guideReady() const {
  // Ready needs all of these at once: the guide visible and not busy, at least one wired item, and
  // sign-in at the Running stage.
  movieGuide* g = player_ ? player_->guide() : nullptr;
  return g && g->isGuideVisible() && !g->isBusy() && g->wiredItems() > 0 &&
         player_->signIn().stage() == SignInFlow::Stage::Running;
}

bool DemoPlayer::signIn(const DemoAccount& account, const Hooks& hooks) {
  // Without a movies option, the movies folder is placed inside dir_.
  const QString movies = options_.movies.isEmpty() ? dir_.filePath("movies") : options_.movies;
  QFile ini(dir_.filePath("zelto.ini"));
  // The settings file is written before the PlayerAssembly is built, because o.settingsPath points
  // at it.
  if (!ini.open(QIODevice::WriteOnly)) return false;
  ini.write(headend_.zeltoIni(movies));
  ini.close();

  PlayerAssembly::Options o;
  o.settingsPath = dir_.filePath("zelto.ini");
  o.window.cookiePath = dir_.filePath("cookie.Coo");
  o.window.store = &store_;
  o.audioOutput = options_.audioOutput;
  player_ = std::make_unique<PlayerAssembly>(o);
  player_->start();
  LoginPage* page = player_->window().loginPage();
  if (!page || !waitUntil([&] { return page->isVisible(); })) return false;
  kelvotest::pump(300);
  QTest::keyClicks(page->distributorBox(), account.provider);
  QTest::keyClicks(page->userbox(), account.user);
  QTest::keyClicks(page->passbox(), account.password);
  // Runs after all three boxes are typed into and before Return submits them.
  if (hooks.filledIn) hooks.filledIn();

  QElapsedTimer sinceEnter;
  // Timing starts just before Return, so signInMs_ measures from submission until the guide is
  // ready.
  sinceEnter.start();
  QTest::keyClick(page->passbox(), Qt::Key_Return);
  qint64 held = 0;
  // The signingIn hook runs only if the splash shows within 10 s. The milliseconds it returns are
  // subtracted from the measured time; if the splash never shows, held stays 0.
  if (hooks.signingIn) {
    frmLogo* splash = nullptr;
    if (waitUntil([&] { return (splash = player_->window().splash()) && splash->isVisible(); }, 10000))
      held = hooks.signingIn();
  }
  // Allows up to 90 s for the guide to become ready, and returns false otherwise.
  if (!waitUntil([&] { return guideReady(); }, 90000)) return false;
  signInMs_ = sinceEnter.elapsed() - held;
  return true;
}
