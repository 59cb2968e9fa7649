// The hit report's caller: the answer cut to 32000 bytes, the last good answer kept after a failure,
// the report's request, and a form that goes away before its answer arrives.
#include "shell/feed/webfunction.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/shell/feed/FakeWebServices.h"
#include "tests/shell/session/QtTestSupport.h"

// Each case posts one request and answers it with the case's body. The stored text and the
// delivered text are that body cut at 32000 bytes. In "cut inside a character", 31999 'c' bytes
// plus é's two bytes put the cut just after é's first byte, so é is dropped and 31999 characters
// remain. With 31998 'd' bytes, é ends exactly at byte 32000 and is kept.
TEST(webfunction, KeepsTheAnswerCutTo32000Bytes) {
  struct Case {
    const char* name;
    QByteArray body;
    QString webresult;
  } cases[] = {
      {"short", "<hit><result>OK</result></hit>", "<hit><result>OK</result></hit>"},
      {"exactly the limit", QByteArray(32000, 'a'), QString(32000, u'a')},
      {"longer", QByteArray(32000, 'b') + "tail", QString(32000, u'b')},
      // A character the cut splits is left out whole.
      {"cut inside a character", QByteArray(31999, 'c') + "\xc3\xa9" + "more", QString(31999, u'c')},
      {"character ends at the limit", QByteArray(31998, 'd') + "\xc3\xa9" + "more", QString(31998, u'd') + u'é'},
  };
  for (const auto& c : cases) {
    // Fresh services and a fresh form for every case, so posted() holds exactly this case's
    // request.
    FakeWebServices services;
    webfunction form(services);
    // The sentinel shows whether the callback ran at all.
    QString delivered = QStringLiteral("not called");
    form.webservice("iptvhits.aspx", "a=1", [&](const QString& r) { delivered = r; });
    ASSERT_EQ(services.posted().size(), 1) << c.name;
    EXPECT_EQ(services.posted().first().path, QStringLiteral("iptvhits.aspx"));
    EXPECT_EQ(services.posted().first().body, "a=1");
    // The answer is matched to the request by the id the services gave it.
    services.answer(services.posted().first().id, c.body);
    EXPECT_EQ(form.webresult(), c.webresult) << c.name;
    // The callback receives the same text that webresult() now holds.
    EXPECT_EQ(delivered, c.webresult) << c.name;
  }
}

// webservice returns the request's id, which fail and answer take.
TEST(webfunction, AFailureLeavesThePreviousAnswer) {
  FakeWebServices services;
  webfunction form(services);
  EXPECT_TRUE(form.webresult().isEmpty());
  QStringList delivered;
  const auto done = [&](const QString& r) { delivered << r; };

  // This failure comes before any answer, so its callback gets the still empty result. After
  // "first" arrives, the HTTP 500 and the timeout both hand back "first" again.
  services.fail(form.webservice("iptvhits.aspx", "", done), WebAnswer::Outcome::Unreachable);
  services.answer(form.webservice("iptvhits.aspx", "", done), "first");
  services.fail(form.webservice("iptvhits.aspx", "", done), WebAnswer::Outcome::HttpError, 500);
  services.fail(form.webservice("iptvhits.aspx", "", done), WebAnswer::Outcome::TimedOut);
  EXPECT_EQ(delivered, QStringList({"", "first", "first", "first"}));
  EXPECT_EQ(form.webresult(), QStringLiteral("first"));
}

// The body is built from the distributor, the user id and the selection's mediaID,
// percent-encoded, so "+" becomes %2B and "&" becomes %26. Neither the password nor iptvID appears
// in it.
TEST(webfunction, HitReportForTheSelection) {
  FakeWebServices services;
  PlayerProperties playerProp;
  playerProp.setContentDistributor("demo");
  playerProp.setUserID("sam+1&co");
  playerProp.setUserPass("never sent");
  MediaInfo selection;
  selection.mediaID = "ch-news";
  selection.iptvID = "not this one";

  webfunction form(services);
  form.iptv_hits(playerProp, selection);
  ASSERT_EQ(services.posted().size(), 1);
  EXPECT_EQ(services.posted().first().path, QStringLiteral("iptvhits.aspx"));
  EXPECT_EQ(services.posted().first().body, "ispID=demo&userName=sam%2B1%26co&iptvID=ch-news");
  services.answer(services.posted().first().id, "<hit><result>OK</result></hit>");
  EXPECT_EQ(form.webresult(), QStringLiteral("<hit><result>OK</result></hit>"));
}

// The form is destroyed while two requests are still pending: one from webservice and one from the
// three-string iptv_hits.
TEST(webfunction, AReportOutlivesItsForm) {
  FakeWebServices services;
  bool called = false;
  auto form = std::make_unique<webfunction>(services);
  form->webservice("iptvhits.aspx", "a=1", [&](const QString&) { called = true; });
  form->iptv_hits("demo", "demo", "ch-news");
  form.reset();
  // The requests were not withdrawn: they end normally, and nothing of the form is called.
  EXPECT_EQ(services.pendingCount(), 2);
  EXPECT_TRUE(services.answer(services.posted()[0].id, "late"));
  EXPECT_TRUE(services.fail(services.posted()[1].id, WebAnswer::Outcome::Unreachable));
  // The callback belonged to a request of the destroyed form, and it never runs.
  EXPECT_FALSE(called);
}
