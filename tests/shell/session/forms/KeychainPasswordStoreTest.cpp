// The secret store through QtKeychain against a private keyring on a private session bus.
#include "shell/session/forms/KeychainPasswordStore.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/shell/session/forms/FormsTestSupport.h"

namespace {

// Holds the outcome of one asynchronous read. done separates "the callback ran" from the default
// status Unavailable.
struct Result {
  bool done = false;
  PasswordStore::Status status = PasswordStore::Status::Unavailable;
  QString password;
};

// Pumps events through waitUntil until the callback has filled r, then returns r as it stands;
// r.done tells whether the callback ran at all.
Result read(KeychainPasswordStore& store, const QString& key) {
  Result r;
  store.readPassword(key, [&](PasswordStore::Status s, const QString& pw) {
    r.done = true;
    r.status = s;
    r.password = pw;
  });
  kelvotest::waitUntil([&] { return r.done; });
  return r;
}

// Gives false both when the store reports failure and when no callback arrived before waitUntil
// returned.
bool write(KeychainPasswordStore& store, const QString& key, const QString& pw) {
  bool done = false, saved = false;
  store.writePassword(key, pw, [&](bool ok) {
    done = true;
    saved = ok;
  });
  kelvotest::waitUntil([&] { return done; });
  return saved;
}

}  // namespace

// Runs itself again inside dbus-run-session with an unlocked gnome-keyring, so no real keyring is touched.
TEST(KeychainPasswordStore, KeepsAndForgetsThePassword) {
  kelvotest::guiApp();
  // In the outer run the marker variable is unset. The test then starts this same binary again
  // inside a private bus, with the marker set, and the inner run takes the path below.
  if (qEnvironmentVariableIsEmpty("KELVO_PRIVATE_KEYRING")) {
    if (QStandardPaths::findExecutable("dbus-run-session").isEmpty() ||
        QStandardPaths::findExecutable("gnome-keyring-daemon").isEmpty())
      GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon missing";
    // HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR all point into this temporary directory, so the
    // keyring's files live there and are removed with it.
    QTemporaryDir home;
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KELVO_PRIVATE_KEYRING", "1");
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_RUNTIME_DIR", home.path());
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    const QString self = QCoreApplication::applicationFilePath();
    // In sh -c, "$0" is the first argument after the script, here self. exec replaces the shell,
    // so the exit code is the test binary's. The filter runs only this suite. The other test in it
    // skips itself once the marker is set, so exactly one test passes inside.
    inner.start("dbus-run-session",
                {"--", "sh", "-c",
                 "echo -n kelvo | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec \"$0\" "
                 "--gtest_filter=KeychainPasswordStore.*",
                 self});
    // This allows up to 120 s for starting the bus, the keyring daemon and the inner test
    // together.
    ASSERT_TRUE(inner.waitForFinished(120000));
    const QByteArray out = inner.readAll();
    EXPECT_EQ(inner.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    return;
  }
  KeychainPasswordStore store;
  const QString key = "cookie.Coo/TEST SECTION";
  ASSERT_TRUE(write(store, key, "s3cret"));
  Result r = read(store, key);
  EXPECT_EQ(r.status, PasswordStore::Status::Found);
  EXPECT_EQ(r.password, "s3cret");
  // Writing an empty password removes the entry, as the NotFound read below shows.
  ASSERT_TRUE(write(store, key, ""));
  EXPECT_EQ(read(store, key).status, PasswordStore::Status::NotFound);
  EXPECT_TRUE(write(store, key, ""));  // forgetting twice is fine
}

TEST(KeychainPasswordStore, WithoutASessionBusTheStoreIsUnavailable) {
  kelvotest::guiApp();
  // Skipping here also keeps the inner run at the single passed test that the outer run checks
  // for.
  if (!qEnvironmentVariableIsEmpty("KELVO_PRIVATE_KEYRING")) GTEST_SKIP() << "runs outside the private keyring";
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  // With the session bus pointed at a path that does not exist, the store cannot reach a secret
  // service. The read then reports Unavailable and the write fails.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
  KeychainPasswordStore store;
  const Result r = read(store, "cookie.Coo/X");
  EXPECT_TRUE(r.done);
  EXPECT_EQ(r.status, PasswordStore::Status::Unavailable);
  EXPECT_FALSE(write(store, "cookie.Coo/X", "pw"));
  // qgetenv cannot tell an unset variable from an empty one, so an empty saved value is restored
  // as unset.
  if (saved.isEmpty()) {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  } else {
    qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
  }
}
