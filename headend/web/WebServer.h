// The provider's HTTP side: pay-per-view, channel feed, hit report, version document, guide pages.
#pragma once

#include "headend/auth/SessionSigner.h"
#include "headend/config/HeadendConfig.h"
#include "headend/store/Store.h"

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace headend {

class WebServer {
public:
    struct Options {
        std::string bind = "127.0.0.1";
        int port = 8081;
        std::string rvsBase;            // "rvs://host:port/"
        std::string addressPassphrase;  // joined with a provider's secure token to key addresses
        std::filesystem::path guide;    // page templates and their style sheet and script
        VersionSpec version;
        std::shared_ptr<const SessionSigner> sessions;  // checks the guide's session tokens
    };

    WebServer(Store& store, Options options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds and serves on a thread of its own; throws std::runtime_error when it cannot bind.
    void start();
    void stop();
    int port() const { return port_; }

private:
    void routes();

    Store& store_;
    Options options_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace headend
