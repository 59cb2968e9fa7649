// Where a remembered password is kept: the desktop's secret store, never a plain file.
#pragma once

#include <QString>

#include <functional>

class PasswordStore {
 public:
  enum class Status { Found, NotFound, Unavailable };
  using ReadDone = std::function<void(Status, const QString& password)>;
  using WriteDone = std::function<void(bool saved)>;

  virtual ~PasswordStore() = default;
  // Answers may come later, on the UI thread; the callbacks must not outlive what they capture.
  virtual void readPassword(const QString& key, ReadDone done) = 0;
  // An empty password removes the entry.
  virtual void writePassword(const QString& key, const QString& password, WriteDone done) = 0;
};

// No secret store on this desktop: nothing is kept, and the login page says so.
class NullPasswordStore : public PasswordStore {
 public:
  void readPassword(const QString&, ReadDone done) override { done(Status::Unavailable, {}); }
  void writePassword(const QString&, const QString&, WriteDone done) override { done(false); }
};
