// The shell's messages for headless tests: remembers what was shown and whether a locked one shows.
#pragma once

#include <QStringList>

#include "shell/model/ShellMessages.h"

class FakeShellMessages : public ShellMessages {
 public:
  void showMessage(const QString& text) override { log << "message:" + text; }
  void showLockedMessage(const QString& text) override {
    log << "locked:" + text;
    locked = text;
  }
  void releaseLockedMessage() override {
    if (!locked.isEmpty()) log << "released";
    locked.clear();
  }
  void popup(const QString& text, std::function<void()> closed) override {
    log << "popup:" + text;
    if (closed) closed();
  }
  void messageBox(const QString& text, std::function<void()> closed) override {
    log << "box:" + text;
    if (closed) closed();
  }
  void askYesNo(const QString& question, bool, std::function<void(bool)> answered) override {
    log << "ask:" + question;
    if (answered) answered(false);
  }

  QStringList log;
  QString locked;  // the locked message that shows; empty when none
};
