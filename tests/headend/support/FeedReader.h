// The client's text rules for reading feeds, so tests read answers exactly as the client will.
#pragma once

#include <string>
#include <vector>

namespace headend::test {

inline const std::string kNotFound = "Error: This tag is not found in the feed";
inline const std::string kTooFew = "Error: There are not that many nodes in the feed";

std::string getTagText(const std::string& doc, const std::string& tag, int n = 1);
std::string getValueAttribute(const std::string& doc, const std::string& tag, int n = 1);
std::string getTagBlock(const std::string& doc, const std::string& tag);
int countTag(const std::string& doc, const std::string& tag);
// Servers of the list element, with their bitrates filled in `bitrates`.
std::vector<std::string> getStreamServers(const std::string& doc, const std::string& listTag,
                                          std::vector<std::string>& bitrates);
// The movie list's attribute lookup: the first " name=" and the text between the next two quotes.
std::string attribute(const std::string& doc, const std::string& name);

}  // namespace headend::test
