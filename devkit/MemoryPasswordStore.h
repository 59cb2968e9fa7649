// A secret store in memory for tests, answering at once.
#pragma once

#include <QMap>

#include "shell/session/PasswordStore.h"

class MemoryPasswordStore : public PasswordStore {
 public:
  // Calls done before returning, with Found and the stored value, or NotFound and a
  // default-constructed string.
  void readPassword(const QString& key, ReadDone done) override {
    if (entries.contains(key)) {
      done(Status::Found, entries.value(key));
    } else {
      done(Status::NotFound, {});
    }
  }
  void writePassword(const QString& key, const QString& password, WriteDone done) override {
    // An empty password erases the key, so a later read reports NotFound rather than Found with an
    // empty value.
    if (password.isEmpty()) {
      entries.remove(key);
    } else {
      entries.insert(key, password);
    }
    done(true);
  }
  QMap<QString, QString> entries;
};
