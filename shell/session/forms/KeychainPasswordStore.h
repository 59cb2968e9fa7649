// The desktop's secret store (Secret Service) behind the password store interface.
#pragma once

#include "shell/session/PasswordStore.h"

class KeychainPasswordStore : public PasswordStore {
 public:
  // A store that does not answer within this is taken as absent.
  static constexpr int kAnswerTimeoutMs = 5000;

  void readPassword(const QString& key, ReadDone done) override;
  void writePassword(const QString& key, const QString& password, WriteDone done) override;
};
