// The movie list read back with the client's attribute lookup: every value it checks is there.
#include "headend/auth/MovieList.h"
#include "headend/auth/SessionSigner.h"
#include "tests/headend/support/FeedReader.h"

#include <gtest/gtest.h>

using namespace headend;

namespace {

// Builds a list for an enabled account with no session argument and checks that each attribute the
// client looks up is present and non-empty. It then pins the values taken straight from the two
// addresses: secureComm is the HTTP base as given, and playerVer is that base with "version.xml"
// appended.
TEST(MovieList, CarriesEveryAttributeTheClientChecks) {
    Account a;
    a.provider = "acme";
    a.user = "alice";
    a.secureToken = "0";
    const std::string doc = buildMovieList(a, {"http://127.0.0.1:8081/", "rvs://127.0.0.1:7139/"});
    ASSERT_TRUE(doc.ends_with("</movieList>"));
    for (const char* name : {"error", "releaseEpg", "epgGuide", "iptvListUrl", "stbUpdate", "stbResponse", "urlEnc",
                             "secureToken", "serverList", "secureComm", "needReset", "playerVer"})
        EXPECT_FALSE(test::attribute(doc, name).empty()) << name;
    EXPECT_EQ(test::attribute(doc, "error"), "0");
    EXPECT_EQ(test::attribute(doc, "secureToken"), "0");
    EXPECT_EQ(test::attribute(doc, "secureComm"), "http://127.0.0.1:8081/");
    EXPECT_EQ(test::attribute(doc, "playerVer"), "http://127.0.0.1:8081/version.xml");
    // The client appends "&sid=..." to the guide address, so it must carry a query already.
    EXPECT_NE(test::attribute(doc, "epgGuide").find('?'), std::string::npos);
}

// Setting enabled to false turns error into "1", while the secure token is copied into its
// attribute unchanged.
TEST(MovieList, DisabledAccountAndSecureTokenShowInTheirAttributes) {
    Account a;
    a.provider = "vault";
    a.secureToken = "T0K3N";
    a.enabled = false;
    const std::string doc = buildMovieList(a, {"http://h:1/", "rvs://h:2/"});
    EXPECT_EQ(test::attribute(doc, "error"), "1");
    EXPECT_EQ(test::attribute(doc, "secureToken"), "T0K3N");
}

// A token from token(provider, user) passes check only for that same pair under the same secret.
// An empty token or a signer with another secret fails. Passed as buildMovieList's third argument,
// the token ends the guide address after the provider.
TEST(SessionSigner, TokenBelongsToOneAccount) {
    const SessionSigner signer("secret");
    const std::string t = signer.token("acme", "alice");
    EXPECT_TRUE(signer.check("acme", "alice", t));
    EXPECT_FALSE(signer.check("acme", "bob", t));
    EXPECT_FALSE(signer.check("acme", "alice", ""));
    EXPECT_FALSE(SessionSigner("other").check("acme", "alice", t));
    Account a;
    a.provider = "acme";
    a.user = "alice";
    const auto doc = buildMovieList(a, {"http://h:1/", "rvs://h:2/"}, t);
    EXPECT_TRUE(test::attribute(doc, "epgGuide").ends_with("?provider=acme&session=" + t));
}

}  // namespace
