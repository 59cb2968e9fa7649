// libFuzzer target: the headend's configuration file, read as from a folder of the operator's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "headend/config/HeadendConfig.h"

namespace fs = std::filesystem;

namespace {

// Where relative paths of the file are taken from.
const fs::path kBase = "/srv/kelvo";

bool inRange(int value, int lo, int hi) { return value >= lo && value <= hi; }

// A path handed to the streaming or FTP server names its root or something under it.
bool staysInside(const std::string& path) {
  if (path.empty() || fs::path(path).is_absolute()) return false;
  const fs::path joined = (kBase / path).lexically_normal();
  const fs::path relative = joined.lexically_relative(kBase);
  return !relative.empty() && *relative.begin() != "..";
}

// Names go into quoted attributes, blank-separated sign-in lines and form bodies as they are.
bool plainName(const std::string& name) {
  return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' || u == 127 || c == '"' || c == '<' || c == '>' || c == '&' || c == '=';
  });
}

bool knownProvider(const headend::HeadendConfig& c, const std::string& name) {
  return std::any_of(c.providers.begin(), c.providers.end(), [&](const auto& p) { return p.name == name; });
}

// NAME=FILE and NEW=EXISTING: a name before the sign, a path inside the media folder after it.
bool pairInside(const std::string& pair) {
  const auto eq = pair.find('=');
  return eq != std::string::npos && eq > 0 && staysInside(pair.substr(eq + 1));
}

// The leading number the client reads: digits, at most one point, no more than a dozen characters.
bool decimal(const std::string& v) {
  const auto digits = std::count_if(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits > 0 && v.size() <= 12 && std::count(v.begin(), v.end(), '.') <= 1 &&
         static_cast<std::size_t>(digits) + std::count(v.begin(), v.end(), '.') == v.size();
}

void checkAccepted(const headend::HeadendConfig& c) {
  using headend::ItemKind;
  for (int port : {c.authPort, c.httpPort, c.rvsPort, c.ftpPort}) {
    if (!inRange(port, 0, 65535)) __builtin_trap();
  }
  if (!inRange(c.pingIntervalSec, 1, 86400) || !inRange(c.loginTimeoutSec, 1, 86400) || c.rvsRateKbps < 0 ||
      c.ftpRateKBps < 0) {
    __builtin_trap();
  }
  for (const fs::path* folder : {&c.database, &c.media, &c.downloads, &c.guide}) {
    if (!folder->empty() && !folder->is_absolute()) __builtin_trap();
  }
  for (const std::string& live : c.liveStreams) {
    if (!pairInside(live)) __builtin_trap();
  }
  for (const std::string& link : c.mediaLinks) {
    // The link itself is made in the media folder, never below or above it.
    const std::string made = link.substr(0, link.find('='));
    if (!pairInside(link) || !staysInside(made) || made.find('/') != std::string::npos) __builtin_trap();
  }
  for (const auto& p : c.providers) {
    if (!plainName(p.name) || !plainName(p.secureToken)) __builtin_trap();
  }
  for (const auto& u : c.users) {
    if (!plainName(u.id) || !knownProvider(c, u.provider) || (u.password.empty() && u.passwordHash.empty()) ||
        u.tokens < 0) {
      __builtin_trap();
    }
  }
  for (const auto& i : c.items) {
    if (!plainName(i.id) || !knownProvider(c, i.provider)) __builtin_trap();
    if ((i.kind == ItemKind::Download) != i.streams.empty()) __builtin_trap();
    int previous = 1000001;
    for (const auto& s : i.streams) {
      // Best bitrate first: the client's switch down walks the list.
      if (!inRange(s.bitrateKbps, 1, 1000000) || s.bitrateKbps > previous || !staysInside(s.path)) __builtin_trap();
      previous = s.bitrateKbps;
    }
    if (!inRange(i.number, 0, 9999) || !inRange(i.tokens, 0, 32767) || !inRange(i.hours, 0, 32767) ||
        !inRange(i.ads, 0, 100) || !decimal(i.adIntervalMinutes)) {
      __builtin_trap();
    }
    if ((!i.commercial.empty() && !staysInside(i.commercial)) || (i.ads > 0 && i.commercial.empty())) __builtin_trap();
    if (i.kind == ItemKind::Download && !staysInside(i.file)) __builtin_trap();
    if (!i.extension.empty() && i.extension[0] != '.') __builtin_trap();
    if (i.kind == ItemKind::Title && (i.access == headend::Access::PayPerView || i.tokens > 0) && i.hours < 1) {
      __builtin_trap();  // a rental without hours would never end
    }
  }
}

// The error names the file, and the line when one line is at fault.
void checkError(const std::string& what, const std::string& text) {
  const std::string origin = "config:";
  if (what.compare(0, origin.size(), origin) != 0) __builtin_trap();
  std::size_t at = origin.size();
  if (at >= what.size() || what[at] < '0' || what[at] > '9') return;  // a fault of the records as a whole
  long long line = 0;
  while (at < what.size() && what[at] >= '0' && what[at] <= '9' && line < 1000000000) line = line * 10 + (what[at++] - '0');
  const long long lines = std::count(text.begin(), text.end(), '\n') + (text.empty() || text.back() == '\n' ? 0 : 1);
  if (line < 1 || line > lines || at >= what.size() || what[at] != ':') __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Anything but a ConfigError escaping is a fault: libFuzzer reports the uncaught exception.
  try {
    checkAccepted(headend::parseConfig(text, kBase, "config"));
  } catch (const headend::ConfigError& e) {
    checkError(e.what(), text);
  }
  return 0;
}
