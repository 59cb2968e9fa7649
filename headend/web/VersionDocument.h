// The version document the client's update check reads.
#pragma once

#include "headend/config/HeadendConfig.h"

#include <string>

namespace headend {

// -1, 0 or 1 as a is older than, the same as or newer than b; parts compare as numbers.
int compareVersions(const std::string& a, const std::string& b);

// "newer-than-you" is "yes" only when the latest version is newer than the client's; a client
// that does not say its version is told nothing is newer.
std::string versionDocument(const VersionSpec& version, const std::string& clientVersion);

}  // namespace headend
