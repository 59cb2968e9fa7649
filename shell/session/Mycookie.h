// Saved sign-in values in "cookie.Coo"; the password itself goes to the secret store.
#pragma once

#include <QString>

class PasswordStore;

class Mycookie {
 public:
  static constexpr const char* kLoginKey = "USER LOGIN";
  static constexpr const char* kPasswordKey = "USER PASSWORD";
  static constexpr const char* kDistributorKey = "DISTRIBUTOR";

  Mycookie(QString filePath, PasswordStore& store) : path_(std::move(filePath)), store_(store) {}

  // The section name, in upper case ("My cookie" gives "MY COOKIE").
  void CookieApp(const QString& appName) { section_ = appName.toUpper(); }
  void CookieLogin(const QString& login);
  // Keeps the password in the secret store and leaves the file's password key empty (removing any
  // password an older version wrote there). done(saved) reports whether the store kept it.
  void CookiePassword(const QString& password, std::function<void(bool)> done = {});
  void CookieDistributor(const QString& distributor);

  // Reads the file's keys; strPassword holds only what an older version left in the file.
  void GetCookie();
  // Asks the secret store for the password; done(found, storeAvailable, password).
  void fetchPassword(std::function<void(bool, bool, const QString&)> done);

  QString section() const { return section_; }
  QString strLogin, strPassword, strDistributor;

 private:
  QString storeKey() const { return QStringLiteral("cookie.Coo/") + section_; }

  QString path_;
  PasswordStore& store_;
  QString section_;
};
