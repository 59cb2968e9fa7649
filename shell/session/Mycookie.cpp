// Saved sign-in values in "cookie.Coo"; the password itself goes to the secret store.
#include "shell/session/Mycookie.h"

#include <QDir>
#include <QFileInfo>

#include "shell/session/PasswordStore.h"
#include "shell/session/ProfileFile.h"

namespace {
bool write(const QString& path, const QString& section, const char* key, const QString& value) {
  // The folder is created first so the file can be written on first use; the callers here ignore
  // the returned result.
  QDir().mkpath(QFileInfo(path).path());
  return ProfileFile::writeString(path, section, QString::fromLatin1(key), value);
}
}  // namespace

void Mycookie::CookieLogin(const QString& login) { write(path_, section_, kLoginKey, login); }

void Mycookie::CookiePassword(const QString& password, std::function<void(bool)> done) {
  // The file key is emptied before the store is asked, so even a failed store write leaves no
  // password in the file.
  write(path_, section_, kPasswordKey, QString());
  store_.writePassword(storeKey(), password, [done = std::move(done)](bool saved) {
    if (done) done(saved);
  });
}

void Mycookie::CookieDistributor(const QString& distributor) { write(path_, section_, kDistributorKey, distributor); }

void Mycookie::GetCookie() {
  // Reads under section_, so CookieApp has to have set the section before this call.
  strLogin = ProfileFile::readString(path_, section_, kLoginKey);
  strPassword = ProfileFile::readString(path_, section_, kPasswordKey);
  strDistributor = ProfileFile::readString(path_, section_, kDistributorKey);
}

void Mycookie::fetchPassword(std::function<void(bool, bool, const QString&)> done) {
  store_.readPassword(storeKey(), [done = std::move(done)](PasswordStore::Status s, const QString& pw) {
    // NotFound reports (false, true) and Unavailable reports (false, false); done is called
    // without a check, so it must be set.
    done(s == PasswordStore::Status::Found, s != PasswordStore::Status::Unavailable, pw);
  });
}
