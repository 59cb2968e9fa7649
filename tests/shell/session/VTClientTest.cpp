// The update check against a local version server, the document patterns and the too-early read.
#include "shell/session/VTClient.h"

#include <gtest/gtest.h>

#include "tests/shell/session/FakeHttpServer.h"
#include "tests/shell/session/QtTestSupport.h"

class VTClientTest : public ::testing::Test {
 protected:
  void SetUp() override { kelvotest::coreApp(); }
};

// The results are read right after the call, so CheckForUpdate has its reply by the time it
// returns. The local version is sent as the whole query string.
TEST_F(VTClientTest, NewerVersionFromTheServer) {
  FakeHttpServer server(versionDocument("yes"));
  VTClient vt;
  vt.CheckForUpdate(server.url(), "1.0.25");
  EXPECT_EQ(server.requestLine(), "GET /version.xml?1.0.25 HTTP/1.1");
  EXPECT_TRUE(vt.UpdateExists());
  EXPECT_FALSE(vt.UpdateRequired());
  EXPECT_EQ(vt.LatestVersion(), "2.0.1");
  EXPECT_EQ(vt.ProductName(), "Zelto Player");
  EXPECT_EQ(vt.ProductURL(), "http://www.zelto.example/player");
  EXPECT_EQ(vt.LatestModifications(), "Faster start.\nNew guide.");
  EXPECT_EQ(vt.LatestVersionURL(), "http://dl.example/p.exe");
  EXPECT_EQ(vt.LocalVersion(), "1.0.25");
}

// evaluate reads a document without any network. Only a lower-case "no" means no newer version, so
// "No" and "NO" count as yes. A required flag counts only when a newer version exists: "no" with
// "yes" gives false for both.
TEST_F(VTClientTest, Flags) {
  struct Case {
    QByteArray newer, required;
    bool exists, requiredFlag;
  } cases[] = {
      {"yes", "yes", true, true}, {"No", "yes", true, true}, {"no", "yes", false, false},
      {"yes", "no", true, false}, {"NO", "NO", true, true},
  };
  for (const auto& c : cases) {
    VTClient vt;
    vt.evaluate(QString::fromUtf8(versionDocument(c.newer, c.required)));
    EXPECT_EQ(vt.UpdateExists(), c.exists) << c.newer.constData();
    EXPECT_EQ(vt.UpdateRequired(), c.requiredFlag) << c.newer.constData() << c.required.constData();
  }
}

// Without a version, UpdateExists stays false while the other fields are still read.
TEST_F(VTClientTest, NothingFoundWhenTheDocumentOrServerFails) {
  VTClient noVersion;
  noVersion.evaluate("<product name=\"P\" url=\"\">");
  EXPECT_FALSE(noVersion.UpdateExists());
  EXPECT_EQ(noVersion.ProductName(), "P");
  EXPECT_EQ(noVersion.LatestVersion(), "");

  // The server never answers, and setTimeoutMs(1000) bounds the wait to about a second.
  FakeHttpServer silent("", false);
  VTClient timedOut;
  timedOut.setTimeoutMs(1000);
  timedOut.CheckForUpdate(silent.url(), "1.0.25");
  EXPECT_FALSE(timedOut.UpdateExists());

  // An empty URL, a refused port and a malformed URL each end with no update and no exception.
  for (const char* url : {"", "http://127.0.0.1:1/version.xml", "not a url"}) {
    VTClient vt;
    vt.CheckForUpdate(url, "1.0.25");
    EXPECT_FALSE(vt.UpdateExists()) << url;
  }
}

// Reading any result before a check throws VersionTrackerError with number 2853, this source and
// this description.
TEST_F(VTClientTest, ReadingBeforeTheCheckRaises2853) {
  VTClient vt;
  try {
    (void)vt.LatestVersion();
    FAIL() << "no error";
  } catch (const VersionTrackerError& e) {
    EXPECT_EQ(e.number(), 2853);
    EXPECT_EQ(e.source(), "Brindle Owl Version Tracker Client");
    EXPECT_EQ(e.description(),
              "You must call clsVersionTracker.CheckForUpdate() before clsVersionTracker.LatestVersion.");
  }
  EXPECT_THROW((void)vt.UpdateExists(), VersionTrackerError);
}
