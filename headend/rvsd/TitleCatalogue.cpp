// Title lookup: the client's path text never reaches the file system unchecked.
#include "headend/rvsd/TitleCatalogue.h"

#include <unistd.h>

#include <cctype>

namespace kelvo::rvsd {

namespace {
// Container formats the server can demux, in the order a name is looked up.
const char* const kExtensions[] = {".mp4", ".m4v", ".mov", ".mkv", ".ts", ".m2ts"};
constexpr std::size_t kMaxName = 64;  // a channel path is at most 49 characters in the viewer
}  // namespace

TitleCatalogue::TitleCatalogue(std::string root, std::map<std::string, std::string> live)
    : root_(std::move(root)), live_(std::move(live)) {}

bool TitleCatalogue::isValidName(const std::string& name) {
  if (name.empty() || name.size() > kMaxName || name[0] == '.') {
    return false;
  }
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

bool TitleCatalogue::find(const std::string& path, Title& title) const {
  if (path.size() < 2 || path[0] != '/' || !isValidName(path.substr(1))) {
    return false;
  }
  const std::string name = path.substr(1);
  if (const auto channel = live_.find(name); channel != live_.end()) {
    title = {channel->second, true};
    return true;
  }
  for (const char* extension : kExtensions) {
    const std::string file = root_ + "/" + name + extension;
    if (::access(file.c_str(), R_OK) == 0) {
      title = {file, false};
      return true;
    }
  }
  return false;
}

}  // namespace kelvo::rvsd
