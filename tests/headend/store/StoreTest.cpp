// Storage: hashed passwords, charging once and refusing when tokens run out, state kept across restarts.
#include "headend/store/PasswordHash.h"
#include "headend/store/Store.h"
#include "tests/headend/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

using namespace headend;

namespace {

// The folder is named after the running test and emptied first, so no database is left over from
// an earlier run or shared with another test.
std::filesystem::path dirFor() {
    return test::freshDir(std::string("store_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

TEST(PasswordHash, VerifiesOnlyTheRightPassword) {
    const auto h = hashPassword("wonder land", 1000);
    EXPECT_TRUE(verifyPassword("wonder land", h));
    EXPECT_FALSE(verifyPassword("wonder lan", h));
    EXPECT_FALSE(verifyPassword("", h));
    // Two hashes of one password differ, so the output cannot be matched against a precomputed
    // hash.
    EXPECT_NE(h, hashPassword("wonder land", 1000));  // salted
    // Empty, plain-text and malformed stored values must all be refused rather than accepted or
    // crashing.
    for (const char* bad : {"", "wonder land", "pbkdf2-sha256$x$00$00", "pbkdf2-sha256$10$zz$00", "md5$1$00$00"})
        EXPECT_FALSE(verifyPassword("wonder land", bad)) << bad;
}

TEST(Store, KeepsNoPasswordInTheClear) {
    const auto dir = dirFor();
    {
        // The inner scope closes the Store before its file is read as raw bytes.
        Store s(dir / "h.db");
        s.seed(test::testConfig(dir));
    }
    std::ifstream in(dir / "h.db", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str().find("wonder land"), std::string::npos);
    EXPECT_EQ(all.str().find("builder"), std::string::npos);
}

TEST(Store, SignInChecks) {
    const auto dir = dirFor();
    Store s(dir / "h.db");
    s.seed(test::testConfig(dir));
    Account a;
    // Only an accepted sign-in fills the Account; the other calls pass null.
    EXPECT_EQ(s.checkSignIn("acme", "alice", "wonder land", &a), SignInCheck::Accepted);
    EXPECT_EQ(a.tokens, 7);
    EXPECT_TRUE(a.subscribed);
    EXPECT_EQ(s.checkSignIn("acme", "alice", "wonder", nullptr), SignInCheck::WrongPassword);
    // Users belong to one provider: dave signs in under vault but is unknown under acme.
    EXPECT_EQ(s.checkSignIn("acme", "dave", "dave", nullptr), SignInCheck::UnknownUserOrProvider);
    EXPECT_EQ(s.checkSignIn("vault", "dave", "dave", nullptr), SignInCheck::Accepted);
    // Quote and SQL text in the provider name must be treated as a plain name and match no
    // provider.
    EXPECT_EQ(s.checkSignIn("acme' OR 1=1 --", "alice", "x", nullptr), SignInCheck::UnknownUserOrProvider);
}

TEST(Store, EntitlementFollowsAccessAndSubscription) {
    const auto dir = dirFor();
    Store s(dir / "h.db");
    s.seed(test::testConfig(dir));
    const auto alice = *s.account("acme", "alice");  // subscribed
    const auto bob = *s.account("acme", "bob");      // not subscribed
    EXPECT_EQ(s.entitlement(bob, *s.item("acme", "free1")), Entitlement::Included);
    EXPECT_EQ(s.entitlement(alice, *s.item("acme", "sub1")), Entitlement::Included);
    EXPECT_EQ(s.entitlement(bob, *s.item("acme", "sub1")), Entitlement::Unavailable);
    EXPECT_EQ(s.entitlement(bob, *s.item("acme", "ppv1")), Entitlement::NeedsRental);
    EXPECT_EQ(s.entitlement(alice, *s.item("acme", "ppv1")), Entitlement::NeedsRental);
    EXPECT_FALSE(s.item("acme", "v1"));  // another provider's title
}

TEST(Store, ChargeDebitsOnceRefusesWhenShortAndExpires) {
    const auto dir = dirFor();
    Store s(dir / "h.db");
    s.seed(test::testConfig(dir));
    int64_t now = 1'000'000;
    s.setClock([&now] { return now; });
    const auto bob = *s.account("acme", "bob");  // 4 tokens, the title costs 3 for 48 hours
    const auto ppv = *s.item("acme", "ppv1");

    // Bob has 4 tokens and the rental costs 3, so the balance drops to 1 and the rental runs until
    // now plus 172800 seconds.
    auto r = s.charge(bob, ppv);
    EXPECT_EQ(r.outcome, ChargeResult::Outcome::Charged);
    EXPECT_EQ(r.balance, 1);
    EXPECT_EQ(s.entitlement(bob, ppv), Entitlement::Rented);
    EXPECT_EQ(s.rentalExpiry(bob, ppv), now + 48 * 3600);

    r = s.charge(bob, ppv);
    EXPECT_EQ(r.outcome, ChargeResult::Outcome::AlreadyEntitled);
    EXPECT_EQ(r.balance, 1);

    // At exactly the expiry time the rental counts as over; with 1 token left and a price of 3,
    // the new charge is refused and nothing is debited.
    now += 48 * 3600;  // the rental period is over
    EXPECT_EQ(s.entitlement(bob, ppv), Entitlement::NeedsRental);
    r = s.charge(bob, ppv);
    EXPECT_EQ(r.outcome, ChargeResult::Outcome::NotEnoughTokens);
    EXPECT_EQ(r.balance, 1);
    EXPECT_EQ(s.account("acme", "bob")->tokens, 1);

    // A subscription item can never be rented, whatever the balance.
    EXPECT_EQ(s.charge(bob, *s.item("acme", "sub1")).outcome, ChargeResult::Outcome::NotForRent);
}

TEST(Store, ConcurrentChargesDebitOnce) {
    const auto dir = dirFor();
    Store s(dir / "h.db");
    s.seed(test::testConfig(dir));
    const auto alice = *s.account("acme", "alice");  // 7 tokens
    const auto ppv = *s.item("acme", "ppv1");
    std::vector<std::thread> threads;
    // Alice's 7 tokens could pay for two rentals, but the six simultaneous charges must debit only
    // once: 7 - 3 = 4.
    for (int i = 0; i < 6; ++i) threads.emplace_back([&] { s.charge(alice, ppv); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(s.account("acme", "alice")->tokens, 4);
}

TEST(Store, RentalsBalancesAndHitsSurviveARestartAndReseeding) {
    const auto dir = dirFor();
    auto config = test::testConfig(dir);
    {
        Store s(config.database);
        s.seed(config);
        ASSERT_EQ(s.charge(*s.account("acme", "bob"), *s.item("acme", "ppv1")).outcome,
                  ChargeResult::Outcome::Charged);
        s.recordHit("acme", "bob", "ch1");
    }
    // A second Store on the same file, seeded again, must keep the balance of 1, the rental and
    // the hit rather than reset them from the configuration.
    Store s(config.database);
    s.seed(config);  // a restart seeds again: balances and rentals stay
    const auto bob = *s.account("acme", "bob");
    EXPECT_EQ(bob.tokens, 1);
    EXPECT_EQ(s.entitlement(bob, *s.item("acme", "ppv1")), Entitlement::Rented);
    EXPECT_EQ(s.hitCount("acme", "ch1"), 1);
}

TEST(Store, CatalogueFollowsTheConfigurationInOrderWithStreamsByFallingBitrate) {
    const auto dir = dirFor();
    auto config = test::testConfig(dir);
    Store s(config.database);
    s.seed(config);
    const auto titles = s.items("acme", ItemKind::Title);
    // Titles come back in configuration order, and each title's streams are sorted from highest to
    // lowest bitrate.
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0].spec.id, "free1");
    const auto& ppv = titles[2].spec;
    ASSERT_EQ(ppv.streams.size(), 3u);
    EXPECT_EQ(ppv.streams[0].bitrateKbps, 2400);
    EXPECT_EQ(ppv.streams[2].bitrateKbps, 600);
    EXPECT_EQ(ppv.commercial, "ad.ts");

    // An item taken out of the configuration disappears from the catalogue.
    config.items.erase(config.items.begin());
    // Seeding again after erasing the first configured item, ch1, removes it from the catalogue
    // and leaves one channel.
    s.seed(config);
    EXPECT_FALSE(s.item("acme", "ch1"));
    EXPECT_EQ(s.items("acme", ItemKind::Channel).size(), 1u);
}

}  // namespace
