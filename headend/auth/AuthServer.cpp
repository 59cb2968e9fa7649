// One poll loop serves every connection; password checks run beside it so a slow hash never
// holds up other clients. Each reply is written on its own so the client reads it as one chunk.
#include "headend/auth/AuthServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace headend {
namespace {

// Steady time, so time-outs, reply gaps and keep-alives are unaffected when the wall clock is set.
// Only differences between two of these values are used.
int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The listener must not block, so that acceptClients can loop until accept4 reports EAGAIN without
// stalling the poll loop.
void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK); }

constexpr int kPollMs = 200;              // granularity of time-outs and keep-alives
constexpr int kQueuePollMs = 10;          // while replies wait for their gap
constexpr int64_t kLingerMs = 2000;       // how long a refused client may take to close its side
constexpr int64_t kReplyGapMs = 100;      // the client reads each reply as one chunk: never glue two
constexpr int64_t kQuietBeforePingMs = 1000;  // never glue a keep-alive onto another reply

}  // namespace

AuthServer::AuthServer(Store& store, Options options, MovieListFn movieList)
    : store_(store), options_(std::move(options)), movieList_(std::move(movieList)) {}

// stop() returns at once when the server never started or was already stopped, so destroying
// either kind is fine.
AuthServer::~AuthServer() { stop(); }

void AuthServer::start() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
    int one = 1;
    // Lets a restarted server bind the same port while connections from its last run are still in
    // TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(options_.port));
    if (inet_pton(AF_INET, options_.bind.c_str(), &addr.sin_addr) != 1) {
        close(listenFd_);
        throw std::runtime_error("authentication server: not an IPv4 address: " + options_.bind);
    }
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listenFd_, 64) != 0) {
        const std::string why = std::strerror(errno);
        close(listenFd_);
        listenFd_ = -1;
        throw std::runtime_error("authentication server: cannot listen on " + options_.bind + ":" +
                                 std::to_string(options_.port) + ": " + why);
    }
    // Reads the bound address back, so port() gives the kernel's choice when options_.port is 0.
    socklen_t len = sizeof addr;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    setNonBlocking(listenFd_);
    // The pipe is how other threads interrupt poll: check threads and stop() write a byte to it,
    // and the loop reads that byte.
    if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("pipe failed");
    // Set before the thread starts, so run() finds its loop condition true on the first test.
    running_ = true;
    thread_ = std::thread([this] { run(); });
}

void AuthServer::stop() {
    // exchange lets only the first caller that finds the server running go on, which makes
    // repeated calls and the destructor harmless.
    if (!running_.exchange(false)) return;
    // Wakes poll, so the loop sees running_ is false at once instead of after up to kPollMs.
    wake();
    thread_.join();
    {
        std::unique_lock lock(checksMutex_);
        // Detached check threads still push results and write to the wake pipe. The pipe may be
        // closed only after activeChecks_ has dropped to zero.
        checksIdle_.wait(lock, [this] { return activeChecks_ == 0; });
        finishedChecks_.clear();
    }
    // Touched only after join, because connections_ belongs to the loop thread.
    for (auto& [id, c] : connections_) close(c->fd);
    connections_.clear();
    signedIn_.clear();
    close(listenFd_);
    close(wakePipe_[0]);
    close(wakePipe_[1]);
    listenFd_ = wakePipe_[0] = wakePipe_[1] = -1;
}

void AuthServer::wake() {
    const char b = 1;
    // A full pipe fails with EAGAIN, which can be ignored: a byte already waiting will wake poll
    // anyway.
    [[maybe_unused]] auto n = write(wakePipe_[1], &b, 1);
}

void AuthServer::run() {
    std::vector<pollfd> fds;
    std::vector<uint64_t> ids;
    while (running_) {
        fds.clear();
        ids.clear();
        // fds[0] is the listener, fds[1] is the wake pipe, and fds[n+2] belongs to ids[n]. The
        // list is rebuilt each pass because connections come and go.
        fds.push_back({listenFd_, POLLIN, 0});
        fds.push_back({wakePipe_[0], POLLIN, 0});
        for (auto& [id, c] : connections_) {
            short events = POLLIN;
            // POLLOUT is asked for only while a reply is partly written; a writable socket would
            // otherwise make poll return at once on every pass.
            if (!c->out.empty()) events |= POLLOUT;
            fds.push_back({c->fd, events, 0});
            ids.push_back(id);
        }
        bool waiting = false;
        // Queued replies wait out kReplyGapMs, so the short poll time lets them leave close to
        // when their gap ends.
        for (auto& [id, c] : connections_) waiting = waiting || !c->queue.empty();
        // EINTR just runs another pass; any other poll error ends the loop.
        if (poll(fds.data(), fds.size(), waiting ? kQueuePollMs : kPollMs) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            // Empties the pipe, or poll would keep returning at once.
            while (read(wakePipe_[0], buf, sizeof buf) > 0) {}
        }
        // Results are applied on every pass, whether or not the pipe fired.
        applyChecks();
        for (size_t n = 0; n < ids.size(); ++n) {
            auto it = connections_.find(ids[n]);
            if (it == connections_.end()) continue;
            Connection& c = *it->second;
            const short rev = fds[n + 2].revents;
            if (rev & POLLOUT) flush(c);
            // A Closing connection still has its input read and thrown away by drain, so unread
            // bytes cannot make close() reset the connection.
            if ((rev & (POLLIN | POLLHUP | POLLERR)) && c.state != State::Closing) readFrom(c);
            else if (rev & (POLLIN | POLLHUP | POLLERR)) drain(c);
        }
        // Clients are accepted after the connection loop, so a new client is first polled on the
        // next pass.
        if (fds[0].revents & POLLIN) acceptClients();

        const int64_t now = nowMs();
        std::vector<uint64_t> done;
        for (auto& [id, c] : connections_) {
            // A negative fd means closeConnection already ran, after a read error, end of input or
            // the loop's own closing.
            if (c->fd < 0) {
                done.push_back(id);
                continue;
            }
            // Counted from accept, not from the last line. Checking is included, so a check that
            // outlasts loginTimeoutSec closes the client too, and applyChecks then drops its
            // result.
            if ((c->state == State::AwaitingUser || c->state == State::Checking) &&
                now - c->openedMs > options_.loginTimeoutSec * 1000LL) {
                closeConnection(*c);  // connected and said nothing useful
                done.push_back(id);
                continue;
            }
            // Releases the next queued reply once its gap has passed; this is the only place
            // held-back replies leave without a new send.
            pump(*c);
            if (c->state == State::SignedIn && c->out.empty() && c->queue.empty() &&
                       now - c->lastSendMs >= std::max<int64_t>(options_.pingIntervalSec * 1000LL, kQuietBeforePingMs)) {
                send(*c, "CM_PING");
            } else if (c->state == State::Closing && c->out.empty() && c->queue.empty()) {
                // Say we are done, then read what the client still sends until it closes too:
                // closing with unread input would reset the connection and could lose our reply.
                if (c->shutdownMs == 0) {
                    // Half-close: the client sees end of input, and we keep reading until it
                    // closes.
                    shutdown(c->fd, SHUT_WR);
                    c->shutdownMs = now;
                } else if (now - c->shutdownMs > kLingerMs) {
                    // After kLingerMs, 2000 ms, a client that never closes its side is cut off
                    // anyway.
                    closeConnection(*c);
                    done.push_back(id);
                }
            }
        }
        // Erased after the loop, because erasing inside the range-for would invalidate its
        // iterator.
        for (auto id : done) connections_.erase(id);
    }
}

void AuthServer::acceptClients() {
    for (;;) {
        // Loops until accept4 fails (EAGAIN or any error), because several clients may be waiting
        // at once.
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // Beyond maxClients a new client is closed at once with no reply, and the loop goes on
        // emptying the backlog.
        if (connections_.size() >= options_.maxClients) {
            close(fd);
            continue;
        }
        int one = 1;
        // Sends each short reply at once instead of letting Nagle's algorithm hold it back.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Connection>();
        c->id = nextId_++;
        c->fd = fd;
        c->openedMs = nowMs();
        // Setting lastSendMs one gap in the past lets the first reply go out immediately.
        c->lastSendMs = c->openedMs - kReplyGapMs;
        connections_.emplace(c->id, std::move(c));
    }
}

void AuthServer::readFrom(Connection& c) {
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        // 0 means the client closed. EAGAIN, EWOULDBLOCK and EINTR only mean there is nothing more
        // for now.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            closeConnection(c);
            return;
        }
        if (n < 0) return;
        c.in.append(buf, static_cast<size_t>(n));
        processLines(c);
        // Stops reading once a refusal or close happens; later input is left for drain.
        if (c.state == State::Closing || c.fd < 0) return;
    }
}

void AuthServer::drain(Connection& c) {
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        closeConnection(c);  // end of input or an error: the client has gone
        return;
    }
}

void AuthServer::processLines(Connection& c) {
    // Lines that come while a sign-in is being checked wait for its answer.
    while (c.state != State::Closing && c.state != State::Checking && c.fd >= 0) {
        // A partial line stays in c.in until its newline arrives.
        const auto lf = c.in.find('\n');
        if (lf == std::string::npos) break;
        std::string line = c.in.substr(0, lf);
        c.in.erase(0, lf + 1);
        // Accepts both LF and CRLF line endings.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > options_.maxLine) {
            refuse(c, "ERR_INVALIDID");
            return;
        }
        handleLine(c, line);
    }
    // A partial line longer than maxLine is refused without waiting for its newline. For example,
    // 1025 bytes with no newline at the default 1024.
    if (c.in.size() > options_.maxLine) refuse(c, "ERR_INVALIDID");
}

void AuthServer::handleLine(Connection& c, const std::string& line) {
    if (c.state == State::SignedIn) {
        if (line == "MOVIELIST") send(c, movieList_(c.account));
        return;  // anything else from a signed-in client changes nothing
    }
    // A bare "USER" also matches, so it is refused as ERR_INCOMPLETEINFO rather than
    // ERR_INVALIDID.
    if (line == "USER" || line.rfind("USER ", 0) == 0) {
        // "USER provider user password": provider and user carry no blanks, the password is the rest.
        const std::string rest = line.size() > 5 ? line.substr(5) : std::string();
        const auto b1 = rest.find(' ');
        // Example: "USER acme bob p w" gives rest "acme bob p w", b1 4 and b2 8. That yields
        // provider "acme", user "bob" and password "p w".
        const auto b2 = b1 == std::string::npos ? b1 : rest.find(' ', b1 + 1);
        if (b2 == std::string::npos) {
            refuse(c, "ERR_INCOMPLETEINFO");
            return;
        }
        std::string provider = rest.substr(0, b1);
        std::string user = rest.substr(b1 + 1, b2 - b1 - 1);
        std::string password = rest.substr(b2 + 1);
        // Two blanks in a row give an empty user, which is caught here.
        if (provider.empty() || user.empty() || password.empty()) {
            refuse(c, "ERR_INCOMPLETEINFO");
            return;
        }
        startCheck(c, std::move(provider), std::move(user), std::move(password));
        return;
    }
    if (line.empty()) return;
    refuse(c, "ERR_INVALIDID");  // "MOVIELIST" before signing in, or anything unknown
}

void AuthServer::startCheck(Connection& c, std::string provider, std::string user, std::string password) {
    // Checking stops processLines, so lines sent meanwhile wait in c.in.
    c.state = State::Checking;
    // The thread keeps only the id, because the connection may be gone when the check ends.
    const uint64_t id = c.id;
    {
        std::lock_guard lock(checksMutex_);
        // Counted before the thread exists, so stop() cannot see zero while a check is about to
        // begin.
        ++activeChecks_;
    }
    std::thread([this, id, provider = std::move(provider), user = std::move(user), password = std::move(password)] {
        CheckResult r{id, SignInCheck::UnknownUserOrProvider, {}};
        try {
            // Any exception counts as an unknown user, so a store failure refuses the client
            // instead of ending the thread.
            r.check = store_.checkSignIn(provider, user, password, &r.account);
        } catch (const std::exception&) {
            r.check = SignInCheck::UnknownUserOrProvider;
        }
        std::lock_guard lock(checksMutex_);
        finishedChecks_.push_back(std::move(r));
        wake();  // under the lock: stop() closes the pipe only after the last check has left
        --activeChecks_;
        checksIdle_.notify_all();
    }).detach();
}

void AuthServer::applyChecks() {
    std::vector<CheckResult> results;
    {
        std::lock_guard lock(checksMutex_);
        // Swapping takes the whole batch under the lock and handles it unlocked, so check threads
        // wait only briefly.
        results.swap(finishedChecks_);
    }
    for (auto& r : results) {
        auto it = connections_.find(r.connection);
        if (it == connections_.end() || it->second->state != State::Checking) continue;  // gone meanwhile
        Connection& c = *it->second;
        switch (r.check) {
        case SignInCheck::UnknownUserOrProvider:
            refuse(c, "ERR_INVALID_USER_OR_CONTENT_DISTRIBUTOR");
            break;
        case SignInCheck::WrongPassword:
            refuse(c, "ERR_INVALID_PASS");
            break;
        case SignInCheck::Accepted: {
            const std::string key = r.account.provider + "\n" + r.account.user;
            auto older = signedIn_.find(key);
            if (older != signedIn_.end()) {
                auto oc = connections_.find(older->second);
                // One connection per account stays signed in: the older one is told
                // ERR_MULTI_LOGIN and closed, and the new one takes its place.
                if (oc != connections_.end() && oc->second->state == State::SignedIn)
                    refuse(*oc->second, "ERR_MULTI_LOGIN");
            }
            signedIn_[key] = c.id;
            c.accountKey = key;
            c.account = r.account;
            c.state = State::SignedIn;
            send(c, "RPL_ACCEPTED");
            // Handles lines that arrived during the check, now as a signed-in client.
            processLines(c);
            break;
        }
        }
    }
}

void AuthServer::send(Connection& c, const std::string& chunk) {
    // Every reply goes through the queue, so the gap rule applies to all of them.
    c.queue.push_back(chunk);
    pump(c);
}

void AuthServer::pump(Connection& c) {
    // Only one reply sits in out; the next leaves the queue only after out is fully written.
    if (c.fd < 0 || !c.out.empty() || c.queue.empty()) return;
    const int64_t now = nowMs();
    // Example: last send at 1000 ms and now 1050, so 50 < 100 and the reply waits; run() retries
    // on each pass.
    if (now - c.lastSendMs < kReplyGapMs) return;
    c.out = std::move(c.queue.front());
    c.queue.pop_front();
    c.lastSendMs = now;
    flush(c);
}

void AuthServer::flush(Connection& c) {
    while (!c.out.empty() && c.fd >= 0) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE.
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
            // A hard write error drops every pending reply, and run() then half-closes and
            // lingers.
            c.out.clear();
            c.queue.clear();
            c.state = State::Closing;
            return;
        }
        // After a partial write the rest stays in out, and POLLOUT resumes it.
        c.out.erase(0, static_cast<size_t>(n));
    }
}

void AuthServer::refuse(Connection& c, const char* token) {
    // Dropping buffered input means nothing more from this client is handled.
    c.in.clear();
    send(c, token);
    c.state = State::Closing;  // closed once the refusal has gone out
}

void AuthServer::closeConnection(Connection& c) {
    if (c.fd >= 0) close(c.fd);
    c.fd = -1;
    c.state = State::Closing;
    c.out.clear();
    c.queue.clear();
    // The entry is removed only while it still names this connection. After a newer sign-in the
    // newer connection owns it and it must stay.
    auto it = signedIn_.find(c.accountKey);
    if (!c.accountKey.empty() && it != signedIn_.end() && it->second == c.id) signedIn_.erase(it);
}

}  // namespace headend
