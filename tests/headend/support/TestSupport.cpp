// Plain sockets so the tests speak to the servers exactly as a client on the wire would.
#include "tests/headend/support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace headend::test {

RawClient::RawClient(int port) {
    // The socket connects to loopback only; if it cannot connect, fd_ becomes -1 and connected()
    // reports false.
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

RawClient::~RawClient() {
    if (fd_ >= 0) close(fd_);
}

void RawClient::send(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE; short sends continue from the
        // offset, and an error ends the send without a report.
        const ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

std::optional<std::string> RawClient::chunk(int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    // A time-out or poll error gives nullopt, while a close or a receive error gives an empty
    // string.
    if (poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
    char buf[65536];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

std::string RawClient::until(const std::string& end, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string text;
    // The remaining time is recomputed before each read, so the whole wait never runs past one
    // deadline; partial text is returned on time-out or close.
    while (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        const auto c = chunk(static_cast<int>(left));
        if (!c || c->empty()) break;
        text += *c;
    }
    return text;
}

bool RawClient::closedWithin(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        // Data that arrives while waiting is thrown away; only a close ends the wait as true.
        const auto c = chunk(static_cast<int>(left));
        if (!c) return false;
        if (c->empty()) return true;
    }
}

std::filesystem::path freshDir(const std::string& name) {
    const auto dir = std::filesystem::path(KELVO_TEST_OUTPUT) / "headend" / name;
    // Removing before creating leaves the folder empty even when an earlier run left files in it.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

HeadendConfig testConfig(const std::filesystem::path& dir) {
    auto c = loadConfig(std::filesystem::path(KELVO_TEST_DATA) / "headend" / "test.conf");
    // Only the database path changes, so each test gets its own database under its fresh folder.
    c.database = dir / "headend.db";
    return c;
}

}  // namespace headend::test
