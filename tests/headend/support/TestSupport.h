// Test helpers: a blocking TCP client that reads what arrives as chunks, fresh folders, the test config.
#pragma once

#include "headend/config/HeadendConfig.h"

#include <filesystem>
#include <optional>
#include <string>

namespace headend::test {

class RawClient {
public:
    explicit RawClient(int port);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    void send(const std::string& bytes);
    // Whatever one read returns within the deadline; nothing on time-out; "" when closed.
    std::optional<std::string> chunk(int timeoutMs = 20000);
    // Reads until the text ends with `end` (or the peer closes or the deadline passes).
    std::string until(const std::string& end, int timeoutMs = 20000);
    // True when the server closes the connection within the deadline.
    bool closedWithin(int timeoutMs = 20000);

private:
    int fd_ = -1;
};

// An empty folder under the test output, unique to the calling test.
std::filesystem::path freshDir(const std::string& name);
// tests/data/headend/test.conf, with its database moved into `dir`.
HeadendConfig testConfig(const std::filesystem::path& dir);

}  // namespace headend::test
