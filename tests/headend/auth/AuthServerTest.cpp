// The sign-in exchange spoken as the client does: one reply per chunk, refusals, keep-alives,
// duplicate logins and clients that misbehave.
#include "headend/auth/AuthServer.h"
#include "headend/auth/MovieList.h"
#include "tests/headend/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace headend;
using headend::test::RawClient;

namespace {

class AuthServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = test::freshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        auto config = test::testConfig(dir);
        store_ = std::make_unique<Store>(config.database);
        store_->seed(config);
        AuthServer::Options o;
        o.port = 0;
        o.pingIntervalSec = 1;
        o.loginTimeoutSec = 2;
        o.maxLine = 256;
        server_ = std::make_unique<AuthServer>(*store_, o, [](const Account& a) {
            return buildMovieList(a, {"http://127.0.0.1:1/", "rvs://127.0.0.1:2/"});
        });
        server_->start();
    }

    std::unique_ptr<Store> store_;
    std::unique_ptr<AuthServer> server_;
};

TEST_F(AuthServerTest, AcceptsThenSendsTheMovieListAsItsOwnChunks) {
    RawClient c(server_->port());
    ASSERT_TRUE(c.connected());
    c.send("USER acme alice wonder land\r\n");  // a password may hold a blank: it is the rest of the line
    EXPECT_EQ(c.chunk(), "RPL_ACCEPTED");
    c.send("MOVIELIST\r\n");
    const std::string list = c.until("</movieList>");
    ASSERT_TRUE(list.ends_with("</movieList>"));
    EXPECT_NE(list.find(" error=\"0\""), std::string::npos);
    EXPECT_EQ(list.find("RPL_ACCEPTED"), std::string::npos);
}

struct Refusal {
    const char* line;
    const char* reply;
};

TEST_F(AuthServerTest, RefusesWithTheTokenAndClosesTheConnection) {
    const Refusal cases[] = {
        {"USER acme alice wrong\r\n", "ERR_INVALID_PASS"},
        {"USER acme nobody x\r\n", "ERR_INVALID_USER_OR_CONTENT_DISTRIBUTOR"},
        {"USER nowhere alice wonder land\r\n", "ERR_INVALID_USER_OR_CONTENT_DISTRIBUTOR"},
        {"USER acme alice\r\n", "ERR_INCOMPLETEINFO"},
        {"USER acme  wonder\r\n", "ERR_INCOMPLETEINFO"},
        {"USER\r\n", "ERR_INCOMPLETEINFO"},
        {"MOVIELIST\r\n", "ERR_INVALIDID"},
        {"HELLO there\r\n", "ERR_INVALIDID"},
        {"USER acme' OR '1'='1 alice x\r\n", "ERR_INVALID_USER_OR_CONTENT_DISTRIBUTOR"},
        {"USER acme alice' -- x\r\n", "ERR_INVALID_USER_OR_CONTENT_DISTRIBUTOR"},
    };
    for (const auto& r : cases) {
        SCOPED_TRACE(r.line);
        RawClient c(server_->port());
        c.send(r.line);
        EXPECT_EQ(c.chunk(), r.reply);
        EXPECT_TRUE(c.closedWithin());
    }
}

TEST_F(AuthServerTest, DisabledAccountIsAcceptedWithARefusingMovieList) {
    RawClient c(server_->port());
    c.send("USER acme carol expired\r\n");
    ASSERT_EQ(c.chunk(), "RPL_ACCEPTED");
    c.send("MOVIELIST\r\n");
    EXPECT_NE(c.until("</movieList>").find(" error=\"1\""), std::string::npos);
}

TEST_F(AuthServerTest, SecondSignInOfTheSameAccountEndsTheFirst) {
    RawClient first(server_->port());
    first.send("USER acme bob builder\r\n");
    ASSERT_EQ(first.chunk(), "RPL_ACCEPTED");
    first.send("MOVIELIST\r\n");
    ASSERT_TRUE(first.until("</movieList>").ends_with("</movieList>"));

    RawClient second(server_->port());
    second.send("USER acme bob builder\r\n");
    EXPECT_EQ(second.chunk(), "RPL_ACCEPTED");
    // Keep-alives may reach the first connection before the notice; the notice comes last.
    std::string last;
    for (auto c = first.chunk(); c && !c->empty(); c = first.chunk()) last = *c;
    EXPECT_TRUE(last.ends_with("ERR_MULTI_LOGIN")) << last;

    // Another account is untouched by it.
    RawClient other(server_->port());
    other.send("USER acme alice wonder land\r\n");
    EXPECT_EQ(other.chunk(), "RPL_ACCEPTED");
    second.send("MOVIELIST\r\n");
    EXPECT_TRUE(second.until("</movieList>").ends_with("</movieList>"));
}

TEST_F(AuthServerTest, SignedInConnectionGetsKeepAlivesAsSingleChunks) {
    RawClient c(server_->port());
    c.send("USER acme alice wonder land\r\n");
    ASSERT_EQ(c.chunk(), "RPL_ACCEPTED");
    c.send("MOVIELIST\r\n");
    ASSERT_TRUE(c.until("</movieList>").ends_with("</movieList>"));
    for (int i = 0; i < 2; ++i) EXPECT_EQ(c.chunk(), "CM_PING");
}

TEST_F(AuthServerTest, SilentAndOversizeClientsAreDroppedWhileOthersAreServed) {
    RawClient silent(server_->port());
    RawClient flood(server_->port());
    flood.send(std::string(100000, 'A'));  // no line end, far past the line limit
    EXPECT_EQ(flood.chunk(), "ERR_INVALIDID");
    EXPECT_TRUE(flood.closedWithin());

    RawClient c(server_->port());
    c.send("USER acme alice wonder land\r\n");
    EXPECT_EQ(c.chunk(), "RPL_ACCEPTED");

    EXPECT_TRUE(silent.closedWithin());  // the login time-out
}

TEST_F(AuthServerTest, CommandSentBeforeTheAnswerWaitsForIt) {
    RawClient c(server_->port());
    c.send("USER acme alice wonder land\r\nMOVIELIST\r\n");
    // The two replies are written a moment apart; a reader that is slow to wake may still get
    // them in one read, so only their order is checked here.
    const std::string all = c.until("</movieList>");
    EXPECT_TRUE(all.starts_with("RPL_ACCEPTED<?xml")) << all;
    EXPECT_TRUE(all.ends_with("</movieList>"));
}

TEST_F(AuthServerTest, LineSplitAcrossWritesIsJoined) {
    RawClient c(server_->port());
    c.send("USER ac");
    EXPECT_FALSE(c.chunk(300));
    c.send("me alice wonder land\n");  // a bare line feed ends a line too
    EXPECT_EQ(c.chunk(), "RPL_ACCEPTED");
}

}  // namespace
