// Reads the [Playback] timeshift keys of player.ini.
#include "viewer/app/TimeshiftSettings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "winmsg/ViewerContract.h"

namespace VidarinCore {

namespace {

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The XDG base folder the variable names, else its place under HOME; empty when neither is an
// absolute path (a relative one would depend on where the viewer was started).
std::string xdgHome(const char* xdgVariable, const char* homeRelative) {
  const char* xdg = std::getenv(xdgVariable);
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + homeRelative;
  return {};
}

// A positive whole number of at most 9 digits; 0 otherwise.
long long positive(const std::string& v) {
  if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoll(v);
}

}  // namespace

TimeshiftSettings parseTimeshiftSettings(const std::string& iniText) {
  TimeshiftSettings s;
  std::istringstream in(iniText);
  std::string line;
  bool playback = false;
  while (std::getline(in, line)) {
    line = trimmed(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      playback = line == std::string("[") + winmsg::kPlaybackSection + "]";
      continue;
    }
    if (!playback) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trimmed(line.substr(0, eq));
    const std::string value = trimmed(line.substr(eq + 1));
    if (key == winmsg::kTimeshiftKey) {
      s.enabled = !(value == "false" || value == "0" || value == "off" || value == "no");
    } else if (key == winmsg::kTimeshiftSecondsKey) {
      if (const long long n = positive(value)) s.limits.seconds = double(n);
    } else if (key == winmsg::kTimeshiftMegabytesKey) {
      if (const long long n = positive(value)) s.limits.bytes = n * 1024 * 1024;
    } else if (key == winmsg::kTimeshiftMemoryMegabytesKey) {
      // 0 is meaningful here: every unit goes to the file at once.
      if (value == "0") s.limits.memoryBytes = 0;
      else if (const long long n = positive(value)) s.limits.memoryBytes = n * 1024 * 1024;
    }
  }
  if (s.limits.memoryBytes > s.limits.bytes) s.limits.memoryBytes = s.limits.bytes;
  return s;
}

TimeshiftSettings readTimeshiftSettings() {
  std::string text;
  const std::string config = xdgHome("XDG_CONFIG_HOME", "/.config");
  if (!config.empty()) {
    std::ifstream f(config + "/" + winmsg::kPlayerSettingsFile);
    std::ostringstream all;
    all << f.rdbuf();
    text = all.str();
  }
  TimeshiftSettings s = parseTimeshiftSettings(text);
  const std::string cache = xdgHome("XDG_CACHE_HOME", "/.cache");
  if (!cache.empty()) s.directory = cache + "/kelvo";
  return s;
}

}  // namespace VidarinCore
