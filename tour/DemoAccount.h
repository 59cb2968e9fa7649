// The subscriber account the demo signs in with: the first [user] of the headend's configuration.
#pragma once

#include <QString>

struct DemoAccount {
  QString provider, user, password;

  bool isComplete() const { return !provider.isEmpty() && !user.isEmpty() && !password.isEmpty(); }

  // Read from the configuration text; incomplete when it names no such account.
  static DemoAccount fromConfig(const QString& text);
  static DemoAccount fromConfigFile(const QString& path);
};
