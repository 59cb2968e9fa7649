// Command line of kelvo-rvsd: --root DIR [--port N] [--bind ADDR] [--rate KBPS] [--live NAME=FILE]...
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kelvo::rvsd {

struct ServerOptions {
  static constexpr int kDefaultPort = 7139;  // where viewers look when an address names no port

  std::string root;
  int port = kDefaultPort;
  std::string bind = "127.0.0.1";
  // Cap of each connection's sending rate in kilobits per second; 0 sends as fast as the client reads.
  int rateKbps = 0;
  std::map<std::string, std::string> live;  // channel name -> file
};

// Fills `options` from argv; false with a message in `error` (the caller prints usage).
bool parseOptions(const std::vector<std::string>& args, ServerOptions& options, std::string& error);

const char* usageText();

}  // namespace kelvo::rvsd
