// A helper server run as a child process: started, watched for its ready line, ended with us.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace headend {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a path) with stdout and stderr joined into one pipe; throws on failure.
    // `input` is written to the child's stdin, which is then closed: the way to hand it a secret
    // that must not show on its command line.
    void start(const std::vector<std::string>& argv, const std::string& label, const std::string& input = {});
    // Reads output lines until one contains `marker`; returns it, or nothing when the child
    // ended or the deadline passed. The lines read are copied to our stderr.
    std::optional<std::string> waitForLine(const std::string& marker, std::chrono::seconds deadline);
    // From now on a thread copies the child's output to our stderr, so the child never blocks
    // on a full pipe.
    void forwardOutput();
    // SIGTERM, then SIGKILL if it has not ended within a few seconds.
    void stop();
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string label_;
    std::string pending_;
    std::thread forwarder_;
};

}  // namespace headend
