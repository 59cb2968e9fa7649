// The whole player in this process on a demo headend, signed in the way a subscriber does it: the
// account typed into the login page and Enter pressed. The password never leaves the process.
#pragma once

#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "devkit/DemoHeadend.h"
#include "devkit/GuidePage.h"
#include "devkit/MemoryPasswordStore.h"
#include "shell/app/PlayerAssembly.h"
#include "tour/DemoAccount.h"

class DemoPlayer {
 public:
  struct Options {
    QString audioOutput;  // the local player's sound output; "null" under a virtual display
    QString movies;       // the movie cache folder; empty for a folder of this run only
  };
  struct Hooks {
    std::function<void()> filledIn;  // the login page shows the account, Enter not yet pressed
    // The splash window shows, the exchange runs; returns how many milliseconds it held the event
    // loop (and with it the exchange), which the sign-in time leaves out.
    std::function<qint64()> signingIn;
  };

  DemoPlayer(kelvotest::DemoHeadend& headend, Options options);

  // Starts the player and signs in; true once the guide shows with its items wired.
  bool signIn(const DemoAccount& account, const Hooks& hooks = {});
  // Milliseconds from Enter on the login page to the guide shown (after a successful signIn).
  qint64 signInMs() const { return signInMs_; }

  // The player's windows and cores (after signIn has started it).
  PlayerAssembly& player() { return *player_; }
  // The guide's page of this player, for clicks on its tabs and items.
  kelvotest::GuidePage guidePage() { return kelvotest::GuidePage(*player_); }

 private:
  bool guideReady() const;

  kelvotest::DemoHeadend& headend_;
  Options options_;
  QTemporaryDir dir_;
  MemoryPasswordStore store_;
  std::unique_ptr<PlayerAssembly> player_;
  qint64 signInMs_ = -1;
};
