// Helpers of every test that needs real media and a real RVS server: sample titles made once into
// the build folder, and kelvo-rvsd as a child process on 127.0.0.1 and a port of the system's choice.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace kelvotest {

// Where the tests keep their sample titles (made once, shared by every test run).
std::string sampleMediaDir();
// Makes the named titles of headend/make-sample-media into `dir` (default sampleMediaDir()) unless
// they exist; false when the script failed.
bool makeSampleMedia(const std::vector<std::string>& names, const std::string& dir = sampleMediaDir());

class RvsdServer {
 public:
  // kelvo-rvsd with `args` (--root, --live, ...) and --port 0 unless the args name a port.
  explicit RvsdServer(std::vector<std::string> args);
  // 0 when the server did not come up within the deadline.
  int port() const { return port_; }
  std::string address(const std::string& path) const;
  ChildProcess& process() { return *process_; }
  const std::string& output() const { return process_->output(); }

 private:
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace kelvotest
