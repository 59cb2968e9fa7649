// What one sign-in, one pay-per-view feed and one guide page cost the headend, over loopback.
#include "headend/auth/AuthServer.h"
#include "headend/auth/MovieList.h"
#include "headend/web/WebServer.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

using namespace headend;

namespace {

struct Provider {
    Provider() {
        auto config = loadConfig(std::string(KELVO_TEST_DATA) + "/headend/test.conf");
        const auto dir = std::filesystem::path(KELVO_BINARY_DIR) / "bench-output" / "headend";
        std::filesystem::remove_all(dir);
        config.database = dir / "bench.db";
        store = std::make_unique<Store>(config.database);
        store->seed(config);
        AuthServer::Options ao;
        ao.port = 0;
        auth = std::make_unique<AuthServer>(*store, ao, [](const Account& a) {
            return buildMovieList(a, {"http://127.0.0.1:1/", "rvs://127.0.0.1:2/"});
        });
        auth->start();
        WebServer::Options wo;
        wo.port = 0;
        wo.rvsBase = "rvs://127.0.0.1:7139/";
        wo.addressPassphrase = config.addressPassphrase;
        wo.guide = std::filesystem::path(KELVO_SOURCE_DIR) / "headend" / "guide";
        web = std::make_unique<WebServer>(*store, wo);
        web->start();
    }
    std::unique_ptr<Store> store;
    std::unique_ptr<AuthServer> auth;
    std::unique_ptr<WebServer> web;
};

Provider& provider() {
    static Provider p;
    return p;
}

// Reads until the text ends with `end` or the peer closes.
std::string readUntil(int fd, const std::string& end) {
    std::string text;
    char buf[8192];
    while (!text.ends_with(end)) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

// Connect, USER, RPL_ACCEPTED, MOVIELIST, the whole list: one complete sign-in.
void BM_SignIn(benchmark::State& state) {
    const int port = provider().auth->port();
    for (auto _ : state) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        const std::string user = "USER acme alice wonder land\r\n";
        send(fd, user.data(), user.size(), 0);
        readUntil(fd, "RPL_ACCEPTED");
        send(fd, "MOVIELIST\r\n", 11, 0);
        benchmark::DoNotOptimize(readUntil(fd, "</movieList>"));
        close(fd);
    }
}
BENCHMARK(BM_SignIn)->Unit(benchmark::kMillisecond)->UseRealTime();

// One form POST to a web service, as the player sends it.
void BM_Service(benchmark::State& state, const char* path, const char* body) {
    httplib::Client c("127.0.0.1", provider().web->port());
    for (auto _ : state) benchmark::DoNotOptimize(c.Post(path, body, "application/x-www-form-urlencoded"));
}
// The stream feed of a title (charge=2): a password check and the feed.
BENCHMARK_CAPTURE(BM_Service, pay_per_view_feed, "/ppvXml20090201.aspx",
                  "ispID=acme&username=alice&password=wonder+land&medialibraryid=free1&charge=2")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The channel feed needs no password check: the cost of the web path itself.
BENCHMARK_CAPTURE(BM_Service, channel_feed, "/pcPlayerChannels.aspx",
                  "userID=acme&sID=alice&filter=true&channelid=ch1")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_GuidePage(benchmark::State& state) {
    httplib::Client c("127.0.0.1", provider().web->port());
    for (auto _ : state) {
        auto r = c.Get("/guide/catalogue.html?provider=acme&sid=alice&playerVer=1.0");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_GuidePage)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
