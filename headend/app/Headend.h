// The whole reference provider: storage, streaming and FTP children, web and authentication servers.
#pragma once

#include "headend/app/ChildProcess.h"
#include "headend/auth/AuthServer.h"
#include "headend/config/HeadendConfig.h"
#include "headend/store/Store.h"
#include "headend/web/WebServer.h"

#include <filesystem>
#include <memory>
#include <ostream>

namespace headend {

class Headend {
public:
    // binDir: where kelvo-rvsd is looked for.
    Headend(HeadendConfig config, std::filesystem::path binDir);
    ~Headend();

    // Starts every part; prints one line per address served. Throws std::runtime_error.
    void start(std::ostream& out);
    void stop();

    int authPort() const { return auth_ ? auth_->port() : 0; }
    int httpPort() const { return web_ ? web_->port() : 0; }
    int rvsPort() const { return rvsPort_; }
    int ftpPort() const { return ftpPort_; }
    Store& store() { return *store_; }

private:
    void startRvs(std::ostream& out);
    void startFtp(std::ostream& out);

    HeadendConfig config_;
    std::filesystem::path binDir_;
    std::unique_ptr<Store> store_;
    ChildProcess rvs_;
    ChildProcess ftp_;
    std::unique_ptr<WebServer> web_;
    std::unique_ptr<AuthServer> auth_;
    int rvsPort_ = 0;
    int ftpPort_ = 0;
};

// "host:port" from the end of a line such as "... listening on 127.0.0.1:7139" (0 when absent).
int portFromLine(const std::string& line);

}  // namespace headend
