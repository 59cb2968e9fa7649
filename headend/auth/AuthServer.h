// The authentication server: "USER" sign-in, "MOVIELIST", keep-alives and duplicate-login notices.
#pragma once

#include "headend/store/Store.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace headend {

class AuthServer {
public:
    struct Options {
        std::string bind = "127.0.0.1";
        int port = 8080;
        int pingIntervalSec = 30;
        int loginTimeoutSec = 30;
        size_t maxLine = 1024;  // longer lines are refused: a client cannot grow our buffers
        size_t maxClients = 256;
    };
    using MovieListFn = std::function<std::string(const Account&)>;

    AuthServer(Store& store, Options options, MovieListFn movieList);
    ~AuthServer();
    AuthServer(const AuthServer&) = delete;
    AuthServer& operator=(const AuthServer&) = delete;

    // Binds and starts serving; throws std::runtime_error when the address cannot be bound.
    void start();
    void stop();
    int port() const { return port_; }

private:
    enum class State { AwaitingUser, Checking, SignedIn, Closing };
    struct Connection {
        uint64_t id = 0;
        int fd = -1;
        State state = State::AwaitingUser;
        std::string in;
        std::string out;                // the reply being written
        std::deque<std::string> queue;  // replies after it, each written once the one before has gone
        std::string accountKey;
        Account account;
        int64_t openedMs = 0;
        int64_t lastSendMs = 0;
        int64_t shutdownMs = 0;  // when our side was shut after the last reply
    };
    struct CheckResult {
        uint64_t connection;
        SignInCheck check;
        Account account;
    };

    void run();
    void acceptClients();
    void readFrom(Connection& c);
    void processLines(Connection& c);
    void drain(Connection& c);
    void handleLine(Connection& c, const std::string& line);
    void startCheck(Connection& c, std::string provider, std::string user, std::string password);
    void applyChecks();
    void send(Connection& c, const std::string& chunk);
    void flush(Connection& c);
    void pump(Connection& c);
    void refuse(Connection& c, const char* token);
    void closeConnection(Connection& c);
    void wake();

    Store& store_;
    Options options_;
    MovieListFn movieList_;
    int listenFd_ = -1;
    int wakePipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::unique_ptr<Connection>> connections_;
    std::map<std::string, uint64_t> signedIn_;  // account -> its newest connection

    std::mutex checksMutex_;
    std::vector<CheckResult> finishedChecks_;
    std::condition_variable checksIdle_;
    int activeChecks_ = 0;
};

}  // namespace headend
