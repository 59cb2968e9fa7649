// The web-service transport against local servers: what it sends, a good answer, and one clear
// outcome for every way a request can fail, including a certificate nobody vouches for.
#include "shell/feed/NetworkWebServices.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "tests/shell/feed/FakeWebService.h"
#include "tests/shell/session/QtTestSupport.h"

namespace {

using Outcome = WebAnswer::Outcome;

// Records every call of a request's done.
struct Calls {
  // Each call appends, so a done that ran twice shows up as a size above 1, which the tests check.
  QList<WebAnswer> answers;
  WebServices::Done done() {
    // The lambda captures this, so the Calls object has to outlive every request that holds this
    // done.
    return [this](const WebAnswer& a) { answers.append(a); };
  }
  bool any() const { return !answers.isEmpty(); }
};

}  // namespace

class NetworkWebServicesTest : public ::testing::Test {
 protected:
  // Each test needs a Qt core application so that the network classes and the event pumping have a
  // loop to run in.
  void SetUp() override { kelvotest::coreApp(); }
};

TEST_F(NetworkWebServicesTest, PostsTheFormAndReturnsTheAnswer) {
  // The body holds the UTF-8 bytes of é, so the check of text() below shows that it decodes UTF-8.
  const QByteArray document = "<ppv><isSubscribed>1</isSubscribed><message>Caf\xc3\xa9</message></ppv>";
  FakeWebService server({200, document});
  QString prefix = server.url("/services/");
  // The lambda captures prefix by reference, so assigning to prefix later redirects the next
  // request.
  NetworkWebServices services([&] { return prefix; });
  Calls calls;
  // The body is already encoded; the check of r.body below shows that it is sent byte for byte and
  // not encoded again.
  const QByteArray body = "ispID=demo&username=a%26b&password=p%3Dq&medialibraryid=vod-1&charge=0";
  const auto id = services.postXml("ppvXml20090201.aspx", body, calls.done());
  // An id of 0 is never handed out for a posted request.
  EXPECT_NE(id, 0u);
  EXPECT_FALSE(calls.any()) << "done never runs inside postXml";
  ASSERT_TRUE(kelvotest::waitUntil([&] { return calls.any(); }));

  ASSERT_EQ(server.requests().size(), 1);
  const auto& r = server.requests().first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/services/ppvXml20090201.aspx");
  EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(r.body, body);

  ASSERT_EQ(calls.answers.size(), 1);
  const WebAnswer& a = calls.answers.first();
  EXPECT_EQ(a.outcome, Outcome::Answered);
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, document);
  EXPECT_EQ(a.text(), QStringLiteral("<ppv><isSubscribed>1</isSubscribed><message>Café</message></ppv>"));
  // A successful answer has no message, while every failure case below expects one.
  EXPECT_TRUE(webAnswerMessage(a).isEmpty());
  // Once done has run, the request is no longer counted as pending.
  EXPECT_EQ(services.pendingCount(), 0);

  // The prefix is asked again at every request: a new session's address is used at once.
  FakeWebService second({200, "<hit/>"});
  prefix = second.url("/");
  Calls more;
  const auto next = services.postXml("iptvhits.aspx", "x=1", more.done());
  // Ids grow from one request to the next on the same transport.
  EXPECT_GT(next, id);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return more.any(); }));
  ASSERT_EQ(second.requests().size(), 1);
  EXPECT_EQ(second.requests().first().path, "/iptvhits.aspx");
  EXPECT_EQ(more.answers.first().text(), QStringLiteral("<hit/>"));
}

TEST_F(NetworkWebServicesTest, EveryFailureHasItsOutcome) {
  // 2 MiB is eight times the 256 KiB answer limit set below, so both the announced and the
  // streamed reply exceed it.
  const QByteArray twoMiB(2 * 1024 * 1024, 'x');
  // Listening and then closing leaves a local port with nothing behind it, so a connection there
  // is refused.
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
  closed.close();

  struct Case {
    const char* name;
    std::optional<FakeWebService::Reply> reply;  // none: the fixed prefix below
    QString prefix;
    Outcome outcome;
    int status;
    int silenceMs = NetworkWebServices::kDefaultSilenceMs;
    int totalMs = NetworkWebServices::kDefaultTotalMs;
    const char* detail = "";  // which limit ended a time-out
  } cases[] = {
      {"server error", FakeWebService::Reply{500, "<html>oops</html>"}, {}, Outcome::HttpError, 500},
      {"no such service", FakeWebService::Reply{404, "Not Found"}, {}, Outcome::HttpError, 404},
      // The form holds the password: it never follows a redirect to another server.
      {"redirect elsewhere", FakeWebService::Reply{307, {}, false, false, 0, refused.toUtf8()}, {}, Outcome::HttpError,
       307},
      {"never answers", FakeWebService::Reply{200, {}, false, true}, {}, Outcome::TimedOut, 0, 1000, 30000, "no data"},
      // A byte every 50 ms keeps the silence limit from firing; the whole limit still ends it.
      {"talks but never finishes", FakeWebService::Reply{200, {}, false, false, 50}, {}, Outcome::TimedOut, 200, 3000,
       6000, "not finished"},
      {"announces too much", FakeWebService::Reply{200, twoMiB}, {}, Outcome::TooLarge, 200},
      {"sends too much", FakeWebService::Reply{200, twoMiB, true}, {}, Outcome::TooLarge, 200},
      {"connection refused", std::nullopt, refused, Outcome::Unreachable, 0},
      {"no prefix", std::nullopt, "", Outcome::BadAddress, 0},
      {"not a web address", std::nullopt, "ftp://127.0.0.1/", Outcome::BadAddress, 0},
      {"a local file", std::nullopt, "file:///tmp/", Outcome::BadAddress, 0},
      {"no host", std::nullopt, "http:///", Outcome::BadAddress, 0},
  };
  // Each case gets its own server and transport, so nothing pending carries over into the next
  // case.
  for (const auto& c : cases) {
    std::unique_ptr<FakeWebService> server;
    if (c.reply) server = std::make_unique<FakeWebService>(*c.reply);
    const QString prefix = server ? server->url() : c.prefix;
    NetworkWebServices services([&] { return prefix; });
    services.setTimeouts(c.silenceMs, c.totalMs);
    // 256 * 1024 = 262144 bytes; a good answer above this ends as TooLarge.
    services.setAnswerLimit(256 * 1024);
    Calls calls;
    services.postXml("ppvXml20090201.aspx", "a=1", calls.done());
    // The wait is far above every limit the cases set, so a missing outcome fails here and not in
    // the assertions below.
    ASSERT_TRUE(kelvotest::waitUntil([&] { return calls.any(); }, 60000)) << c.name;
    // The extra 100 ms of events would let a second, late call of done show up before the count is
    // checked.
    kelvotest::pump(100);
    ASSERT_EQ(calls.answers.size(), 1) << c.name;
    const WebAnswer& a = calls.answers.first();
    EXPECT_EQ(a.outcome, c.outcome) << c.name << ": " << a.detail.toStdString();
    EXPECT_EQ(a.status, c.status) << c.name;
    // No failure keeps a partial body, not even the two that send 2 MiB.
    EXPECT_TRUE(a.body.isEmpty()) << c.name;
    // An empty detail is contained in any text, so only the two time-out cases put a condition on
    // detail.
    EXPECT_TRUE(a.detail.contains(QLatin1String(c.detail))) << c.name << ": " << a.detail.toStdString();
    EXPECT_FALSE(webAnswerMessage(a).isEmpty()) << c.name;
    EXPECT_EQ(services.pendingCount(), 0) << c.name;
  }
}

TEST_F(NetworkWebServicesTest, CancelEndsTheRequestWithAbortedOnce) {
  // This server never answers, so the request stays pending until it is cancelled.
  FakeWebService server({200, {}, false, true});
  NetworkWebServices services([&] { return server.url(); });
  Calls calls;
  const auto id = services.postXml("pcPlayerChannels.aspx", "a=1", calls.done());
  // Waiting until the server has the request makes the cancel hit a request already in flight.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return server.requests().size() == 1; }));
  EXPECT_TRUE(services.cancel(id));
  // Unlike postXml, cancel runs done synchronously, before it returns.
  ASSERT_EQ(calls.answers.size(), 1) << "done runs before cancel returns";
  EXPECT_EQ(calls.answers.first().outcome, Outcome::Aborted);
  // A second cancel of the same id, or of an id never handed out, returns false and calls nothing.
  EXPECT_FALSE(services.cancel(id));
  EXPECT_FALSE(services.cancel(id + 100));
  // Pumping afterwards shows that the aborted request reports no second outcome.
  kelvotest::pump(300);
  EXPECT_EQ(calls.answers.size(), 1);
  EXPECT_EQ(services.pendingCount(), 0);

  // A request that cannot even start can be cancelled before its outcome is reported.
  NetworkWebServices nowhere([] { return QString(); });
  Calls early;
  EXPECT_TRUE(nowhere.cancel(nowhere.postXml("x", "", early.done())));
  kelvotest::pump(100);
  // Exactly one answer: the BadAddress outcome is not reported after the Aborted one.
  ASSERT_EQ(early.answers.size(), 1);
  EXPECT_EQ(early.answers.first().outcome, Outcome::Aborted);
}

TEST_F(NetworkWebServicesTest, DoneMayPostAgainAndDestroyingDropsWhatIsPending) {
  FakeWebService server({200, "<a/>"});
  FakeWebService silent({200, {}, false, true});
  auto services = std::make_unique<NetworkWebServices>([&] { return server.url(); });
  Calls second;
  bool firstDone = false;
  // done posts again through the same transport, so postXml has to work while a done is running.
  services->postXml("one", "", [&](const WebAnswer& a) {
    firstDone = a.ok();
    services->postXml("two", "", second.done());
  });
  ASSERT_TRUE(kelvotest::waitUntil([&] { return second.any(); }));
  EXPECT_TRUE(firstDone);
  EXPECT_EQ(second.answers.first().outcome, Outcome::Answered);

  // This transport points at a server that never answers; destroying it mid-request must not call
  // done, which checks that never.any() stays false.
  auto dropped = std::make_unique<NetworkWebServices>([&] { return silent.url(); });
  Calls never;
  dropped->postXml("x", "", never.done());
  ASSERT_TRUE(kelvotest::waitUntil([&] { return silent.requests().size() == 1; }));
  dropped.reset();
  kelvotest::pump(200);
  EXPECT_FALSE(never.any());
}

TEST_F(NetworkWebServicesTest, CertificatesAreChecked) {
  if (!QSslSocket::supportsSsl()) GTEST_SKIP() << "no TLS backend";
  const QString openssl = QStandardPaths::findExecutable("openssl");
  if (openssl.isEmpty()) GTEST_SKIP() << "no openssl command to make a certificate";
  QTemporaryDir dir;
  QProcess make;
  make.start(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem"), "-days", "2", "-subj",
                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_TRUE(make.waitForFinished(60000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  QFile keyFile(dir.filePath("key.pem"));
  ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
  // The key is read as EC, matching the curve requested from openssl.
  const QSslKey key(keyFile.readAll(), QSsl::Ec);
  const auto certs = QSslCertificate::fromPath(dir.filePath("cert.pem"));
  ASSERT_EQ(certs.size(), 1);
  ASSERT_FALSE(key.isNull());

  QSslServer server;
  QSslConfiguration config = QSslConfiguration::defaultConfiguration();
  config.setLocalCertificate(certs.first());
  config.setPrivateKey(key);
  server.setSslConfiguration(config);
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QByteArray received;
  // The server replies only once password=secret has arrived, and keeps every byte it was sent in
  // received.
  QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [&] {
    while (QTcpSocket* s = server.nextPendingConnection()) {
      QObject::connect(s, &QTcpSocket::readyRead, s, [&received, s] {
        received += s->readAll();
        if (!received.contains("password=secret")) return;
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\n<ok/>");
        s->disconnectFromHost();
      });
    }
  });
  const QString prefix = QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort());

  {
    NetworkWebServices services([&] { return prefix; });
    Calls calls;
    services.postXml("ppvXml20090201.aspx", "password=secret", calls.done());
    ASSERT_TRUE(kelvotest::waitUntil([&] { return calls.any(); }));
    EXPECT_EQ(calls.answers.first().outcome, Outcome::CertificateRejected)
        << calls.answers.first().detail.toStdString();
    kelvotest::pump(100);
    // The secret never reached the server, so the form was not sent before the certificate was
    // checked.
    EXPECT_FALSE(received.contains("secret"));
  }

  // Once the certificate is trusted, the same server is answered: the check is real, TLS works.
  const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
  QSslConfiguration trusting = before;
  trusting.addCaCertificate(certs.first());
  QSslConfiguration::setDefaultConfiguration(trusting);
  // A transport made after the default changed gets the answer, as the Answered check below shows.
  NetworkWebServices services([&] { return prefix; });
  Calls calls;
  services.postXml("ppvXml20090201.aspx", "password=secret", calls.done());
  const bool answered = kelvotest::waitUntil([&] { return calls.any(); });
  QSslConfiguration::setDefaultConfiguration(before);
  ASSERT_TRUE(answered);
  EXPECT_EQ(calls.answers.first().outcome, Outcome::Answered) << calls.answers.first().detail.toStdString();
  EXPECT_EQ(calls.answers.first().text(), QStringLiteral("<ok/>"));
}
