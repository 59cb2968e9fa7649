// The web services over real HTTP, with answers read by the client's text rules.
#include "headend/web/StreamCipher.h"
#include "headend/web/WebServer.h"
#include "tests/headend/support/FeedReader.h"
#include "tests/headend/support/TestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>

using namespace headend;
using namespace headend::test;

namespace {

// The same passphrase configures the server and decrypts its encrypted addresses in the test.
constexpr const char* kPassphrase = "Qz7RbTn2WkDpLx9MvHc4JsYe6GaUf3Ni";

class WebServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto dir = freshDir(std::string("web_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        config_ = testConfig(dir);
        store_ = std::make_unique<Store>(config_.database);
        store_->seed(config_);
        // The store's clock reads now_, which the tests move forward; it is atomic because the
        // server's request threads read it while the test thread changes it.
        store_->setClock([this] { return now_.load(); });
        WebServer::Options o;
        // Port 0 lets the server take a free port, and the client is then pointed at the port the
        // server reports.
        o.port = 0;
        o.rvsBase = "rvs://127.0.0.1:7139/";
        o.addressPassphrase = kPassphrase;
        o.guide = std::filesystem::path(KELVO_SOURCE_DIR) / "headend" / "guide";
        o.version = config_.version;
        server_ = std::make_unique<WebServer>(*store_, o);
        server_->start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        client_->set_read_timeout(20, 0);
    }

    // POSTs the body as the client does: form-encoded, inserted as it is.
    std::string post(const std::string& path, const std::string& body) {
        auto r = client_->Post(path.c_str(), body, "application/x-www-form-urlencoded");
        // A missing answer becomes a fixed text that holds no tags, so every lookup on it fails.
        if (!r) return "NO ANSWER";
        EXPECT_EQ(r->status, 200) << path << " " << body;
        return r->body;
    }
    // In these tests, charge 0 asks only for the state, 1 asks for the rental to be charged, and 2
    // asks for the stream feed.
    std::string ppv(const std::string& user, const std::string& password, const std::string& media, int charge) {
        return post("/ppvXml20090201.aspx", "ispID=acme&username=" + user + "&password=" + password +
                                                "&medialibraryid=" + media + "&charge=" + std::to_string(charge));
    }

    HeadendConfig config_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<WebServer> server_;
    std::unique_ptr<httplib::Client> client_;
    std::atomic<int64_t> now_{1'700'000'000};
};

TEST_F(WebServerTest, SubscriptionStateFollowsTheAccount) {
    struct Case {
        const char* user;
        const char* password;
        const char* media;
        const char* isSubscribed;
    } cases[] = {
        {"bob", "builder", "free1", "1"},
        {"alice", "wonder+land", "sub1", "1"},  // "+" is a blank in a form body
        {"alice", "wonder%20land", "sub1", "1"},
        {"bob", "builder", "sub1", "-1"},
        {"bob", "builder", "ppv1", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.media);
        // isSubscribed reads "1" when the item is included, "-1" when it is unavailable and "0"
        // when a rental is needed; a password sent as either "+" or "%20" must decode to the same
        // blank.
        EXPECT_EQ(getTagText(ppv(c.user, c.password, c.media, 0), "isSubscribed"), c.isSubscribed);
    }
}

TEST_F(WebServerTest, ChargeDebitsOnceThenTheFeedListsServersByFallingBitrate) {
    std::vector<std::string> bitrates;
    EXPECT_EQ(getStreamServers(ppv("bob", "builder", "ppv1", 2), "adaptiveServers", bitrates)[0],
              kNotFound);  // no feed before the rental
    // Renting leaves bob 4 - 3 = 1 token and the state "2"; asking again does not debit him a
    // second time.
    const std::string charged = ppv("bob", "builder", "ppv1", 1);
    EXPECT_EQ(getTagText(charged, "isSubscribed"), "2");
    EXPECT_EQ(getTagText(charged, "tokensLeft"), "1");
    EXPECT_EQ(getTagText(ppv("bob", "builder", "ppv1", 1), "isSubscribed"), "2");
    EXPECT_EQ(store_->account("acme", "bob")->tokens, 1);  // debited once
    EXPECT_EQ(getTagText(ppv("bob", "builder", "ppv1", 0), "isSubscribed"), "2");

    const std::string feed = ppv("bob", "builder", "ppv1", 2);
    const auto servers = getStreamServers(feed, "adaptiveServers", bitrates);
    ASSERT_EQ(servers.size(), 3u) << feed;
    // The adaptive list keeps the catalogue's order of falling bitrate, with each address joined
    // onto the configured rvs base.
    EXPECT_EQ(servers[0], "rvs://127.0.0.1:7139/ppv_2400.ts");
    EXPECT_EQ(servers[2], "rvs://127.0.0.1:7139/ppv_600.ts");
    EXPECT_EQ(bitrates, (std::vector<std::string>{"2400", "1200", "600"}));
    EXPECT_EQ(getTagText(feed, "preRoll"), "1");
    EXPECT_EQ(getTagText(feed, "repeatTimes"), "2");
    EXPECT_EQ(getTagText(feed, "playFrequency"), "5");
    EXPECT_EQ(getTagText(feed, "commercialRvsUrl"), "rvs://127.0.0.1:7139/ad.ts");

    now_ += 48 * 3600;  // the rental ends; one token left is not enough for another
    const std::string refused = ppv("bob", "builder", "ppv1", 1);
    // After 48 hours the rental is over and 1 token cannot pay 3, so the state falls back to "0"
    // and the balance stays at 1.
    EXPECT_EQ(getTagText(refused, "isSubscribed"), "0");
    EXPECT_EQ(store_->account("acme", "bob")->tokens, 1);
}

TEST_F(WebServerTest, SingleStreamTitleAndChannelUseAPlainServerList) {
    std::vector<std::string> bitrates;
    const std::string feed = ppv("bob", "builder", "free1", 2);
    // A title with one stream is listed under rvsServers, and adaptiveServers is absent.
    EXPECT_EQ(getStreamServers(feed, "adaptiveServers", bitrates)[0], kNotFound);
    EXPECT_EQ(getStreamServers(feed, "rvsServers", bitrates)[0], "rvs://127.0.0.1:7139/free.ts");
    EXPECT_EQ(bitrates[0], "1000");
    EXPECT_EQ(getTagText(feed, "repeatTimes"), "0");

    const std::string channel = post("/pcPlayerChannels.aspx", "userID=acme&sID=bob&filter=true&channelid=ch2");
    EXPECT_EQ(getStreamServers(channel, "rvsServers", bitrates)[0], "rvs://127.0.0.1:7139/loop.mp4");
    EXPECT_EQ(bitrates[0], "800");
}

TEST_F(WebServerTest, ProviderWithSecureTokenSendsEncryptedServers) {
    const std::string feed = post("/ppvXml20090201.aspx",
                                  "ispID=vault&username=dave&password=dave&medialibraryid=v1&charge=2");
    std::vector<std::string> bitrates;
    const std::string server = getStreamServers(feed, "rvsServers", bitrates)[0];
    // An encrypted address no longer starts with the scheme; it decrypts with a key made from the
    // passphrase and the provider's secure token, and the blank in the path stays escaped as %20.
    EXPECT_EQ(server.rfind("rvs", 0), std::string::npos);
    EXPECT_EQ(decryptAddress(server, addressKeyText(kPassphrase, "T0K3N")), "rvs://127.0.0.1:7139/dir/v%20one.ts");
}

TEST_F(WebServerTest, HitsAreRecorded) {
    const std::string body = "ispID=acme&userName=bob&iptvID=ch1";
    EXPECT_EQ(getTagText(post("/iptvhits.aspx", body), "result"), "OK");
    EXPECT_EQ(getTagText(post("/iptvhits.aspx", body), "result"), "OK");
    EXPECT_EQ(store_->hitCount("acme", "ch1"), 2);
    // An unknown user gets an answer without a result tag, and no hit is counted for it.
    EXPECT_EQ(getTagText(post("/iptvhits.aspx", "ispID=acme&userName=mallory&iptvID=ch1"), "result"), kNotFound);
    EXPECT_EQ(store_->hitCount("acme", "ch1"), 2);
}

TEST_F(WebServerTest, BadRequestsGetAClearAnswerWithoutAServerList) {
    struct Case {
        const char* path;
        const char* body;
        const char* message;
    } cases[] = {
        {"/ppvXml20090201.aspx", "ispID=acme&username=bob&password=wrong&medialibraryid=ppv1&charge=2", "Wrong password"},
        {"/ppvXml20090201.aspx", "ispID=acme&username=zed&password=x&medialibraryid=ppv1&charge=2", "Unknown user"},
        {"/ppvXml20090201.aspx", "ispID=acme&username=bob&password=builder&medialibraryid=nope&charge=2", "Unknown title"},
        {"/ppvXml20090201.aspx", "ispID=acme&username=bob&password=builder&medialibraryid=ch1&charge=2", "Unknown title"},
        {"/ppvXml20090201.aspx", "ispID=acme&username=bob&password=builder&medialibraryid=ppv1&charge=7", "charge must"},
        {"/ppvXml20090201.aspx", "ispID=acme&username=bob", "Incomplete"},
        {"/ppvXml20090201.aspx", "", "Incomplete"},
        {"/ppvXml20090201.aspx", "ispID=acme&username=bob'%20OR%20'1'='1&password=x'%20OR%20'1'='1&medialibraryid=ppv1&charge=1",
         "Unknown user"},
        {"/ppvXml20090201.aspx", "ispID=acme&username=bob&password=builder&medialibraryid=ppv1';DROP%20TABLE%20accounts;--&charge=1",
         "Unknown title"},
        {"/ppvXml20090201.aspx", "ispID=acme&username=carol&password=expired&medialibraryid=free1&charge=2", "disabled"},
        {"/pcPlayerChannels.aspx", "userID=acme&sID=bob&filter=true&channelid=free1", "Unknown channel"},
        {"/pcPlayerChannels.aspx", "userID=acme&sID=nobody&filter=true&channelid=ch1", "Unknown user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.body);
        const std::string answer = post(c.path, c.body);
        std::vector<std::string> bitrates;
        // No error answer may carry a server list, and its message must contain the expected
        // phrase.
        EXPECT_EQ(getStreamServers(answer, "rvsServers", bitrates)[0], kNotFound);
        EXPECT_NE(getTagText(answer, "message").find(c.message), std::string::npos) << answer;
    }
    // Bob still has his 4 tokens after every refused request, including the ones carrying SQL
    // text.
    EXPECT_EQ(store_->account("acme", "bob")->tokens, 4);  // nothing was charged, the table is still there
}

TEST_F(WebServerTest, ClientsThatSayNothingDoNotHoldUpOthers) {
    std::vector<std::unique_ptr<RawClient>> silent;
    // Forty connections that send nothing must not keep a real request from being answered.
    for (int i = 0; i < 40; ++i) silent.push_back(std::make_unique<RawClient>(server_->port()));
    EXPECT_EQ(getTagText(post("/iptvhits.aspx", "ispID=acme&userName=bob&iptvID=ch1"), "result"), "OK");
    // The server, not the client, must close the first silent connection within the default 20
    // seconds.
    EXPECT_TRUE(silent.front()->closedWithin());  // the read time-out ends them
}

TEST_F(WebServerTest, UnknownPathsAndOversizeBodiesAreRefused) {
    for (const char* path : {"/nothing/here", "/guide/page.html", "/guide/..%2f..%2fdemo.conf",
                             "/guide/channels.html?provider=nowhere", "/ppvXml20090201.aspx"}) {
        auto r = client_->Get(path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 404) << path;
    }
    auto r = client_->Get("/guide/catalogue.html?provider=acme&sid=bob&playerVer=1.0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    // A 1 MiB body is refused with 413, and the request after it must still be served.
    r = client_->Post("/ppvXml20090201.aspx", std::string(1 << 20, 'a'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 413);
    EXPECT_EQ(getTagText(post("/iptvhits.aspx", "ispID=acme&userName=bob&iptvID=ch1"), "result"), "OK");
}

TEST_F(WebServerTest, PlaceholdersInAQueryAreSentBackAsTextNotFilledIn) {
    const std::string page = "/guide/catalogue.html?provider=acme&sid=bob";
    auto plain = client_->Get(page.c_str());
    ASSERT_TRUE(plain);
    ASSERT_EQ(plain->status, 200);
    // Each of the three tab links carries the query once: a query of placeholders lengthens the page
    // by three escaped copies of itself and brings nothing of the catalogue or the fields with it.
    std::string query;
    // Each repeat is 21 characters, so the query is 1260; in a link it becomes "&amp;x=" plus the
    // query, 1267, and three links add 3801 characters.
    for (int i = 0; i < 60; ++i) query += "{{CONTENT}}{{FIELDS}}";
    auto r = client_->Get((page + "&x=" + query).c_str());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const std::string inLink = "&amp;x=" + query;
    EXPECT_EQ(r->body.size(), plain->body.size() + 3 * inLink.size()) << "the page was filled again";
    EXPECT_NE(r->body.find("{{CONTENT}}{{FIELDS}}"), std::string::npos) << "the query's text is gone";
}

TEST_F(WebServerTest, VersionDocumentMatchesTheUpdateCheckPatterns) {
    const std::regex version(R"re(<version id="([^"]+)" newer-than-you="([^"]+)" require-update="([^"]+)">)re",
                             std::regex::icase);
    const std::regex product(R"re(<product name="([^"]+)" url="([^"]*)">)re", std::regex::icase);
    struct Case {
        const char* client;
        const char* newer;
    } cases[] = {{"1.0.25", "yes"}, {"2.0.1", "no"}, {"2.1.0", "no"}};
    // The server reports 2.0.1 and never requires an update; newer-than-you is "yes" only for a
    // client below 2.0.1, so both 2.0.1 and 2.1.0 get "no".
    for (const auto& c : cases) {
        auto r = client_->Get((std::string("/version.xml?") + c.client).c_str());
        ASSERT_TRUE(r);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(r->body, m, version)) << r->body;
        EXPECT_EQ(m[1], "2.0.1");
        EXPECT_EQ(m[2], c.newer) << c.client;
        EXPECT_EQ(m[3], "no");
        ASSERT_TRUE(std::regex_search(r->body, m, product));
        EXPECT_EQ(m[2], "http://example.invalid/player");
    }
}

}  // namespace
