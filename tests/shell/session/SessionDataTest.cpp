// Attribute lookup in the movie list and the checks a list must pass.
#include "shell/session/SessionData.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "shell/session/MovieListCheck.h"
#include "tests/shell/session/FakeAuthServer.h"

// The cases show that getXMLAttributes needs a blank before the name, matches case exactly, takes
// the first occurrence and returns everything up to the closing quote. It returns empty when the
// value has no closing quote.
TEST(SessionData, AttributeLookup) {
  struct Case {
    const char* text;
    const char* item;
    const char* value;
  } cases[] = {
      {"<m a=\"1\" b=\"2\">", "b", "2"},
      {"<m xsecureComm=\"no\" secureComm=\"yes\">", "secureComm", "yes"},
      {"<m xsecureComm=\"no\">", "secureComm", ""},
      {"secureComm=\"start\"", "secureComm", ""},  // no blank in front at the very start
      {"<m a=\"\">", "a", ""},
      {"<m a=\"unterminated>", "a", ""},
      {"<m a=\"1\" a=\"2\">", "a", "1"},
      {"<m A=\"1\">", "a", ""},
      {"<m a=\"x y=z\">", "a", "x y=z"},
  };
  for (const auto& c : cases) {
    SessionData d;
    d.append(QString::fromUtf8(c.text));
    // A fresh SessionData per case, so text from an earlier case cannot answer the lookup.
    EXPECT_EQ(d.getXMLAttributes(c.item), QString::fromUtf8(c.value)) << c.text;
  }
}

// checkMovieList stops at the first attribute that is missing or empty, in its own checking order.
// For example, emptying both epgGuide and urlEnc yields only Error Code 14, so epgGuide is checked
// before urlEnc.
TEST(MovieListCheck, FirstMissingAttributeGivesItsCode) {
  struct Case {
    QByteArrayList remove;
    QStringList texts;
  } cases[] = {
      {{"error"}, {"Error Code 12"}},
      {{"releaseEpg"}, {"Error Code 13"}},
      {{"epgGuide", "urlEnc"}, {"Error Code 14"}},
      {{"iptvListUrl"}, {"Error Code 15"}},
      {{"stbUpdate"}, {"Error Code 16"}},
      {{"stbResponse"}, {"Error Code 17"}},
      {{"urlEnc"}, {"Error Code 18"}},
      {{"secureToken"}, {"Error Code 19"}},
      {{"serverList"}, {"Error Code 20"}},
      {{"secureComm"}, {"Error Code 21", "secureComm missing from movieList"}},
      {{"needReset"}, {"Error Code 22"}},
  };
  for (const auto& c : cases) {
    QString list = QString::fromUtf8(validMovieList());
    // Emptying a value counts as missing, exactly like leaving the attribute out.
    for (const auto& name : c.remove) list.replace(QRegularExpression(" " + QString::fromLatin1(name) + "=\"[^\"]*\""), " " + QString::fromLatin1(name) + "=\"\"");
    SessionData d;
    d.append(list);
    const auto v = checkMovieList(d);
    EXPECT_FALSE(v.accepted);
    // A missing attribute is never reported as a refusal by the provider.
    EXPECT_FALSE(v.providerRefusal);
    // Of these cases, only secureComm adds a second status text after its code.
    EXPECT_EQ(v.statusTexts, c.texts) << c.remove.join(',').constData();
  }
}

TEST(MovieListCheck, ProviderRefusalAndSuccess) {
  SessionData refused;
  // With the argument "1", the list is read as a refusal: not accepted, flagged as a refusal, and
  // the refusal text is the only status line.
  refused.append(QString::fromUtf8(validMovieList("1")));
  const auto r = checkMovieList(refused);
  EXPECT_FALSE(r.accepted);
  EXPECT_TRUE(r.providerRefusal);
  EXPECT_EQ(r.statusTexts, QStringList({QString::fromLatin1(kProviderRefusalText)}));

  SessionData good;
  good.append(QString::fromUtf8(validMovieList()));
  EXPECT_TRUE(checkMovieList(good).accepted);

  // The session id and the version (major.minor, here 2 and 5 giving 2.5) are appended to the
  // query the URL already has.
  EXPECT_EQ(buildStbEpgURL("http://g/x.aspx?a=1", "u1", 2, 5), "http://g/x.aspx?a=1&sid=u1&playerVer=2.5");
}
