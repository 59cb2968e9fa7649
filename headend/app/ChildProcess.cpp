// fork/exec with a death signal, so children never outlive a crashed headend.
#include "headend/app/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

namespace headend {

ChildProcess::~ChildProcess() { stop(); }

void ChildProcess::start(const std::vector<std::string>& argv, const std::string& label, const std::string& input) {
    label_ = label;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(label + ": pipe failed");
    int in[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        close(fds[0]);
        close(fds[1]);
        throw std::runtime_error(label + ": pipe failed");
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        close(in[0]);
        close(in[1]);
        throw std::runtime_error(label + ": fork failed");
    }
    if (pid == 0) {
        // The headend blocks its end signals to wait for them on one thread, and ignores SIGPIPE; a
        // program started from it must not inherit either, or SIGTERM (the death signal below too)
        // would never reach it and every stop would wait for the SIGKILL.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        dup2(in[0], STDIN_FILENO);
        execv(args[0], args.data());
        const std::string msg = label + ": cannot run " + argv[0] + ": " + std::strerror(errno) + "\n";
        [[maybe_unused]] auto n = write(STDERR_FILENO, msg.data(), msg.size());
        _exit(127);
    }
    close(fds[1]);
    close(in[0]);
    // Small enough for the pipe buffer, so this never waits on the child.
    for (size_t done = 0; done < input.size();) {
        const ssize_t n = write(in[1], input.data() + done, input.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(in[1]);
    pid_ = pid;
    out_ = fds[0];
}

std::optional<std::string> ChildProcess::waitForLine(const std::string& marker, std::chrono::seconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // Lines after the one wanted stay pending for the next call.
        size_t lf;
        while ((lf = pending_.find('\n')) != std::string::npos) {
            const std::string line = pending_.substr(0, lf);
            pending_.erase(0, lf + 1);
            std::cerr << label_ << ": " << line << "\n";
            if (line.find(marker) != std::string::npos) return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || out_ < 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n <= 0) return std::nullopt;  // the child closed its output: it has ended
        pending_.append(buf, static_cast<size_t>(n));
    }
}

void ChildProcess::forwardOutput() {
    if (forwarder_.joinable() || out_ < 0) return;
    forwarder_ = std::thread([fd = out_, label = label_, rest = std::move(pending_)]() mutable {
        char buf[4096];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) {
            rest.append(buf, static_cast<size_t>(n));
            size_t lf;
            while ((lf = rest.find('\n')) != std::string::npos) {
                std::cerr << label << ": " << rest.substr(0, lf) << "\n";
                rest.erase(0, lf + 1);
            }
        }
    });
}

void ChildProcess::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 50 && !ended; ++i) {
            ended = waitpid(pid_, &status, WNOHANG) == pid_;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (forwarder_.joinable()) forwarder_.join();  // ends at end of output: the child is gone
    if (out_ >= 0) close(out_);
    out_ = -1;
}

}  // namespace headend
