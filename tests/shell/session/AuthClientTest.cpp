// The sign-in exchange against scripted servers: replies, movie lists in chunks, time-outs and bad input.
#include "shell/session/AuthClient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "shell/session/AuthServerAddress.h"
#include "shell/session/PlayerProperties.h"
#include "shell/session/SessionData.h"
#include "tests/shell/session/FakeAuthServer.h"
#include "tests/shell/session/QtTestSupport.h"

using kelvotest::pump;
using kelvotest::waitUntil;

// Each test calls `watch()` to record the client's signals, then `start()` with a fake server. The
// client writes its results into `props` and `buffer`.
class AuthClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kelvotest::coreApp();
    // The media folder lies inside the temporary directory, so a test can check that signing in
    // creates it.
    props.setMediaPath(cache.filePath("movies"));
  }

  void start(FakeAuthServer& server, const QString& provider = "demo", const QString& user = "alice",
             const QString& pass = "secret") {
    props.setAuthServerURL(server.address());
    // The server object is the context: its pacing ends with it.
    QObject::connect(&client, &AuthClient::chunkHandled, &server, [&server] { server.sendNext(); });
    client.authUser(provider, user, pass);
  }

  QTemporaryDir cache;
  PlayerProperties props;
  SessionData buffer;
  AuthClient client{props, buffer};
  QStringList status;
  int returns = 0;
  int accepted = 0;
  QStringList updateUrls;
  // Restarted on every entry to `Failed`, so `elapsed()` at `returnToLogin` measures the delay
  // from failure to return.
  QElapsedTimer failedAt;

  void watch() {
    QObject::connect(&client, &AuthClient::statusText, [this](const QString& t) { status << t; });
    QObject::connect(&client, &AuthClient::returnToLogin, [this] { ++returns; });
    QObject::connect(&client, &AuthClient::movieListAccepted, [this] { ++accepted; });
    QObject::connect(&client, &AuthClient::updateCheckRequested, [this](const QString& u) { updateUrls << u; });
    QObject::connect(&client, &AuthClient::stateChanged, [this](AuthClient::State s) {
      if (s == AuthClient::State::Failed) failedAt.start();
    });
  }
};

TEST_F(AuthClientTest, AcceptsAMovieListInChunks) {
  watch();
  const QByteArray list = validMovieList();
  // Splitting at 30 and 130 delivers the list in three pieces, each sent only after the client has
  // handled the one before.
  FakeAuthServer server("RPL_ACCEPTED", {list.left(30), list.mid(30, 100), list.mid(130)});
  // Provider and password carry surrounding spaces; the USER line checked below shows them
  // trimmed.
  start(server, "  demo ", "alice", " secret ");
  ASSERT_TRUE(waitUntil([&] { return accepted == 1; }));
  EXPECT_EQ(server.lines.value(0), "USER demo alice secret");
  EXPECT_EQ(server.lines.value(1), "MOVIELIST");
  EXPECT_EQ(status, QStringList({"Connecting to Server...", "Authenticating User...",
                                 "Retrieving Information from Server..."}));
  EXPECT_EQ(client.state(), AuthClient::State::SignedIn);
  // The expected guide address is the list's `epgGuide` plus `sid` from the user name and the
  // build's major and minor version.
  EXPECT_EQ(props.stbEpgURL(), QStringLiteral("http://guide.example/start.aspx?x=1&sid=alice&playerVer=%1.%2")
                                   .arg(KELVO_VERSION_MAJOR)
                                   .arg(KELVO_VERSION_MINOR));
  EXPECT_EQ(updateUrls, QStringList({"http://ver.example/version.xml"}));
  EXPECT_TRUE(QFileInfo(props.mediaPath()).isDir());
  EXPECT_TRUE(client.connected());  // kept open for keep-alive and the server's notices

  // Signed in: a ping changes nothing, a later refusal closes the line without returning to the login page.
  client.setGuideLoaded(true);
  QStringList handled;
  // A second listener beside `start`'s pacing one. All three chunks are gone by now, so the
  // server's `sendNext` does nothing.
  QObject::connect(&client, &AuthClient::chunkHandled, [&](const QString& c) { handled << c; });
  server.send("CM_PING");
  ASSERT_TRUE(waitUntil([&] { return handled.contains("CM_PING"); }));
  EXPECT_TRUE(client.connected());
  EXPECT_EQ(client.state(), AuthClient::State::SignedIn);
  server.send("ERR_MULTI_LOGIN");
  ASSERT_TRUE(waitUntil([&] { return !client.connected(); }));
  // Waits past the two-second return delay seen in the refusal cases, so a scheduled return to
  // login would have fired.
  pump(2500);
  EXPECT_EQ(returns, 0);
}

TEST_F(AuthClientTest, CharacterSplitOverTwoChunksStaysWhole) {
  watch();
  // The title carries a two-byte UTF-8 sequence. The split falls just after its first byte, so one
  // chunk ends in the middle of the character.
  const QByteArray list = validMovieList("0", " title=\"Caf\xc3\xa9\"");
  const qsizetype split = list.indexOf("\xc3") + 1;
  FakeAuthServer server("RPL_ACCEPTED", {list.left(split), list.mid(split)});
  start(server);
  ASSERT_TRUE(waitUntil([&] { return accepted == 1; }));
  EXPECT_EQ(buffer.getXMLAttributes("title"), QString::fromUtf8("Caf\xc3\xa9"));
}

TEST_F(AuthClientTest, RefusalsShowTheirTextAndReturnAfterTwoSeconds) {
  struct Case {
    const char* reply;
    const char* text;  // nullptr: the status keeps its previous text
  } cases[] = {
      {"ERR_INVALID_PASS", "Invalid Password..."},
      {"ERR_MULTI_LOGIN", "Duplicated Logins Detected..."},
      {"ERR_INVALID_USER_OR_CONTENT_DISTRIBUTOR", "User ID Does Not Exist..."},
      {"ERR_INVALIDID", "Communication Error.  Please Try to Login Again..."},
      {"ERR_INCOMPLETEINFO", "Insufficient Information Provided..."},
      {"ERR_SOMETHING_NEW", nullptr},
  };
  watch();
  for (const auto& c : cases) {
    status.clear();
    // Reset per case; `failedAt` is restarted by each case's own entry to `Failed`.
    returns = 0;
    // Scoped to the loop body, so the server and `start`'s pacing connection end with each case.
    FakeAuthServer server(c.reply, {});
    start(server);
    ASSERT_TRUE(waitUntil([&] { return returns == 1; })) << c.reply;
    // 1800 ms leaves a margin below the two seconds the test name states.
    EXPECT_GE(failedAt.elapsed(), 1800) << c.reply;
    // An unknown refusal sets no text of its own, so the last status is the one shown before it.
    EXPECT_EQ(status.last(), c.text ? QString(c.text) : QString("Authenticating User...")) << c.reply;
    EXPECT_EQ(client.state(), AuthClient::State::Idle);
    // Waits for the client to close its socket before this case's server is destroyed.
    ASSERT_TRUE(waitUntil([&] { return server.clientClosed(); }));
  }
}

TEST_F(AuthClientTest, ProviderRefusalWaitsFourSecondsAlsoForLaterFailures) {
  watch();
  // A list with error "1" counts as the provider's refusal even though the reply was accepted.
  FakeAuthServer refusing("RPL_ACCEPTED", {validMovieList("1")});
  start(refusing);
  ASSERT_TRUE(waitUntil([&] { return returns == 1; }));
  // 3800 ms leaves a margin below four seconds.
  EXPECT_GE(failedAt.elapsed(), 3800);
  EXPECT_EQ(status.last(), QString::fromLatin1(
                               "You are either using the wrong provider name or your account has expired/disabled.  "
                               "Please check with your service provider. Or the service is temporarily unavailable."));
  EXPECT_EQ(buffer.getXMLAttributes("secureComm"), "");
  EXPECT_EQ(updateUrls, QStringList({""}));  // the emptied buffer gives no version address

  // A plain password refusal after the provider refusal must also wait the longer four seconds.
  FakeAuthServer wrongPass("ERR_INVALID_PASS", {});
  start(wrongPass);
  ASSERT_TRUE(waitUntil([&] { return returns == 2; }));
  EXPECT_GE(failedAt.elapsed(), 3800);
}

TEST_F(AuthClientTest, MissingSecureCommShowsBothTexts) {
  watch();
  QByteArray list = validMovieList();
  // The same valid list with only the `secureComm` attribute removed.
  list.replace(" secureComm=\"http://ws.example/\"", "");
  FakeAuthServer server("RPL_ACCEPTED", {list});
  start(server);
  ASSERT_TRUE(waitUntil([&] { return returns == 1; }));
  ASSERT_GE(status.size(), 2);
  EXPECT_EQ(status.mid(status.size() - 2), QStringList({"Error Code 21", "secureComm missing from movieList"}));
  // The failure empties the session buffer.
  EXPECT_TRUE(buffer.text().isEmpty());
}

// In the first two cases the reply is more than the bare `RPL_ACCEPTED`; in the third the list
// ends with CR LF. Each is expected to end only through the connection time-out.
TEST_F(AuthClientTest, UnexpectedEndingsWaitForTheTimeOut) {
  struct Case {
    const char* what;
    QByteArray reply;
    QByteArrayList chunks;
    bool movieListSent;
  } cases[] = {
      {"accepted with a line end", "RPL_ACCEPTED\r\n", {}, false},
      {"accepted with the list in the same chunk", "RPL_ACCEPTED<movieList error=\"0\"", {}, false},
      {"list with trailing CR LF", "RPL_ACCEPTED", {validMovieList() + "\r\n"}, true},
  };
  watch();
  // A small time-out value so that every case reaches the time-out quickly.
  client.authConnectionTimer().setTimeOutValue(1);
  for (const auto& c : cases) {
    status.clear();
    returns = 0;
    FakeAuthServer server(c.reply, c.chunks);
    start(server);
    ASSERT_TRUE(waitUntil([&] { return returns == 1; })) << c.what;
    EXPECT_EQ(status.last(), "Connection to Server Failed...") << c.what;
    EXPECT_EQ(server.lines.contains("MOVIELIST"), c.movieListSent) << c.what;
    EXPECT_EQ(accepted, 0);
  }
}

TEST_F(AuthClientTest, ServerThatNeverAnswersTimesOut) {
  watch();
  client.authConnectionTimer().setTimeOutValue(1);
  // An empty reply on a silent server: the server records the client's lines but never writes.
  FakeAuthServer server("", {});
  server.setSilent(true);
  start(server);
  ASSERT_TRUE(waitUntil([&] { return returns == 1; }));
  EXPECT_EQ(status, QStringList({"Connecting to Server...", "Authenticating User...", "Connection to Server Failed..."}));
}

TEST_F(AuthClientTest, PingWhileRetrievingChangesNothing) {
  watch();
  // A ping arrives first, then a list without its end marker, so retrieval never completes.
  FakeAuthServer server("RPL_ACCEPTED", {"CM_PING", "<movieList error=\"0\""});
  start(server);
  ASSERT_TRUE(waitUntil([&] { return buffer.text() == "<movieList error=\"0\""; }));
  EXPECT_EQ(client.state(), AuthClient::State::Retrieving);
  EXPECT_EQ(status.last(), "Retrieving Information from Server...");
  // The time-out timer keeps running while the list is incomplete.
  EXPECT_TRUE(client.authConnectionTimer().isRunning());
}

TEST_F(AuthClientTest, RetryUsesAFreshSocketAndAnEmptyBuffer) {
  watch();
  client.authConnectionTimer().setTimeOutValue(1);
  // The partial list carries a stale `epgGuide`, which must not survive into the retry.
  FakeAuthServer partial("RPL_ACCEPTED", {"<movieList error=\"0\" epgGuide=\"stale\""});
  start(partial);
  ASSERT_TRUE(waitUntil([&] { return returns == 1; }));
  // A larger value for the good attempt so that it completes before any time-out.
  client.authConnectionTimer().setTimeOutValue(40);
  FakeAuthServer good("RPL_ACCEPTED", {validMovieList()});
  start(good);
  ASSERT_TRUE(waitUntil([&] { return accepted == 1; }));
  EXPECT_EQ(buffer.getXMLAttributes("epgGuide"), "http://guide.example/start.aspx?x=1");
  // One connection on the good server shows the retry opened a new socket instead of reusing the
  // old one.
  EXPECT_EQ(good.connections(), 1);
  EXPECT_TRUE(partial.clientClosed());
}

TEST_F(AuthClientTest, HugeMovieListFailsClearly) {
  watch();
  QByteArrayList chunks;
  // Fifty 1 MiB pieces follow the opening tag, about 50 MiB in all.
  const QByteArray piece(1 << 20, 'x');
  chunks << "<movieList error=\"0\" ";
  for (int i = 0; i < 50; ++i) chunks << piece;
  FakeAuthServer server("RPL_ACCEPTED", chunks);
  start(server);
  // Allows up to 60000 ms for the huge transfer to fail.
  ASSERT_TRUE(waitUntil([&] { return returns == 1; }, 60000));
  EXPECT_EQ(status.last(), "Communication Error.  Please Try to Login Again...");
  EXPECT_TRUE(buffer.text().isEmpty());
}

// No port means 8080. IPv6 hosts may be bracketed or bare. A non-numeric port, a port over 65535,
// empty text and text after the closing bracket are all invalid.
TEST(AuthServerAddress, Parsing) {
  struct Case {
    const char* text;
    const char* host;
    quint16 port;
    bool valid;
  } cases[] = {
      {"auth.example", "auth.example", 8080, true}, {"auth.example:9000", "auth.example", 9000, true},
      {"[::1]:7000", "::1", 7000, true},            {"[::1]", "::1", 8080, true},
      {"::1", "::1", 8080, true},                   {"10.0.0.1", "10.0.0.1", 8080, true},
      {"host:abc", "host", 8080, false},            {"host:70000", "host", 8080, false},
      {"", "", 8080, false},                        {"[::1]x", "::1", 8080, false},
  };
  for (const auto& c : cases) {
    const auto a = AuthServerAddress::parse(c.text);
    EXPECT_EQ(a.valid, c.valid) << c.text;
    // Host and port are checked only for valid cases.
    if (c.valid) {
      EXPECT_EQ(a.host, c.host) << c.text;
      EXPECT_EQ(a.port, c.port) << c.text;
    }
  }
}
