// Sample media and kelvo-rvsd for tests.
#include "tests/support/RvsdServer.h"

#include <algorithm>
#include <cstdlib>

namespace kelvotest {

// KELVO_BINARY_DIR is a build-time macro.
std::string sampleMediaDir() { return std::string(KELVO_BINARY_DIR) + "/test-media"; }

bool makeSampleMedia(const std::vector<std::string>& names, const std::string& dir) {
  // The script path comes first, then the target folder, then the titles.
  std::vector<std::string> argv{std::string(KELVO_SOURCE_DIR) + "/headend/make-sample-media", dir};
  argv.insert(argv.end(), names.begin(), names.end());
  // Only exit status 0 counts as success.
  return ChildProcess::run(argv) == 0;
}

RvsdServer::RvsdServer(std::vector<std::string> args) {
  // The server binary becomes the first argument.
  args.insert(args.begin(), std::string(KELVO_BIN_DIR) + "/kelvo-rvsd");
  // Only a separate "--port" element is recognised.
  if (std::find(args.begin(), args.end(), "--port") == args.end()) {
    args.push_back("--port");
    args.push_back("0");
  }
  process_ = std::make_unique<ChildProcess>(std::move(args));
  const std::string marker = "kelvo-rvsd listening on 127.0.0.1:";
  // The port is the number right after the marker in the returned line. atoi stops at the first
  // non-digit. port_ stays 0 when the marker is absent.
  const std::string line = process_->awaitLine(marker);
  const auto at = line.find(marker);
  if (at != std::string::npos) port_ = std::atoi(line.c_str() + at + marker.size());
}

std::string RvsdServer::address(const std::string& path) const {
  return "rvs://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace kelvotest
