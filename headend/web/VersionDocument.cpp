// Product, version, changes and download address in the element forms the update check matches.
#include "headend/web/VersionDocument.h"

#include "headend/web/Feeds.h"

#include <cctype>
#include <vector>

namespace headend {
namespace {

// Splits a version at dots into numbers and stops at the first other character, capping each part
// at 1000000000. For example, "1.20b3" gives {1, 20}, "abc" gives {}, and "." gives {0, 0}.
std::vector<long> parts(const std::string& v) {
    std::vector<long> out;
    long cur = 0;
    bool any = false;
    for (char c : v) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            cur = cur * 10 + (c - '0');
            if (cur > 1000000000) cur = 1000000000;
            any = true;
        } else if (c == '.') {
            out.push_back(cur);
            cur = 0;
        } else {
            break;
        }
    }
    // The last part is kept only when a digit or a dot was seen. A version with neither yields an
    // empty list, which compares equal to "0".
    if (any || !out.empty()) out.push_back(cur);
    return out;
}

}  // namespace

// The shorter list is padded with zeros, so "1.2" equals "1.2.0". Parts compare as numbers, so
// "1.10" is newer than "1.9".
int compareVersions(const std::string& a, const std::string& b) {
    auto pa = parts(a), pb = parts(b);
    const size_t n = std::max(pa.size(), pb.size());
    pa.resize(n, 0);
    pb.resize(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
    return 0;
}

std::string versionDocument(const VersionSpec& version, const std::string& clientVersion) {
    const bool newer = !clientVersion.empty() && compareVersions(version.latest, clientVersion) > 0;
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<versionTracker>\r\n";
    doc += "<product name=\"" + xmlEscape(version.product) + "\" url=\"" + xmlEscape(version.productUrl) + "\">\r\n";
    // An update is required only when the latest version is newer than the client's and the spec
    // marks it required.
    doc += "<version id=\"" + xmlEscape(version.latest) + "\" newer-than-you=\"" + (newer ? "yes" : "no") +
           "\" require-update=\"" + (newer && version.required ? "yes" : "no") + "\">\r\n";
    doc += "<modifications>" + xmlEscape(version.notes) + "</modifications>\r\n";
    doc += "<url>" + xmlEscape(version.downloadUrl) + "</url>\r\n";
    doc += "</version>\r\n</product>\r\n</versionTracker>\r\n";
    return doc;
}

}  // namespace headend
