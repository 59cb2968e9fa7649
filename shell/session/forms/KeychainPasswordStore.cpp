// The desktop's secret store (Secret Service) behind the password store interface.
#include "shell/session/forms/KeychainPasswordStore.h"

#include <qt6keychain/keychain.h>

#include <QTimer>

#include <memory>

namespace {

// Every entry is filed under this service name together with the caller's key, so changing it
// leaves passwords saved earlier out of reach.
const QString kService = QStringLiteral("kelvo-player");

// Calls the wrapped callback once, whether the job answers or the guard fires first.
template <typename F>
std::shared_ptr<F> once(F f) {
  // The callback sits on the heap so the job's finished handler and the timeout timer share it;
  // whichever runs first swaps it for nullptr, and the other then finds it empty and returns.
  return std::make_shared<F>(std::move(f));
}

}  // namespace

void KeychainPasswordStore::readPassword(const QString& key, ReadDone done) {
  auto pending = once(std::move(done));
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setAutoDelete(true);
  // No unencrypted fallback: without a running secret store the job ends in an error other than a
  // missing entry, which the caller hears as Unavailable.
  job->setInsecureFallback(false);
  job->setKey(key);
  QObject::connect(job, &QKeychain::Job::finished, [pending](QKeychain::Job* j) {
    if (!*pending) return;
    auto cb = std::exchange(*pending, nullptr);
    if (j->error() == QKeychain::NoError) {
      cb(Status::Found, static_cast<QKeychain::ReadPasswordJob*>(j)->textData());
    } else if (j->error() == QKeychain::EntryNotFound) {
      cb(Status::NotFound, {});
    } else {
      cb(Status::Unavailable, {});
    }
  });
  // After 5000 ms without an answer the caller hears Unavailable; the self-deleting job may still
  // finish later, but by then it finds the callback gone.
  QTimer::singleShot(kAnswerTimeoutMs, [pending] {
    if (*pending) std::exchange(*pending, nullptr)(Status::Unavailable, {});
  });
  job->start();
}

void KeychainPasswordStore::writePassword(const QString& key, const QString& password, WriteDone done) {
  auto pending = once(std::move(done));
  QKeychain::Job* job = nullptr;
  // An empty password removes the entry instead of storing an empty one.
  if (password.isEmpty()) {
    auto* del = new QKeychain::DeletePasswordJob(kService);
    del->setKey(key);
    job = del;
  } else {
    auto* write = new QKeychain::WritePasswordJob(kService);
    write->setKey(key);
    write->setTextData(password);
    job = write;
  }
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  const bool removing = password.isEmpty();
  QObject::connect(job, &QKeychain::Job::finished, [pending, removing](QKeychain::Job* j) {
    if (!*pending) return;
    // Removing an entry that was never there still counts as success.
    const bool ok = j->error() == QKeychain::NoError || (removing && j->error() == QKeychain::EntryNotFound);
    std::exchange(*pending, nullptr)(ok);
  });
  QTimer::singleShot(kAnswerTimeoutMs, [pending] {
    if (*pending) std::exchange(*pending, nullptr)(false);
  });
  job->start();
}
