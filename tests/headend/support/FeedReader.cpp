// Case-insensitive splitting on exact tag forms, as the client's reader does it.
#include "tests/headend/support/FeedReader.h"

#include <algorithm>
#include <cctype>

namespace headend::test {
namespace {

// Each char goes through unsigned char before tolower, because passing a negative char value is
// undefined.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Pieces of doc split at every case-insensitive occurrence of sep.
std::vector<std::string> split(const std::string& doc, const std::string& sep) {
    // Matching runs on lowered copies, but pieces are cut from the original; tolower keeps every
    // byte in place, so positions agree. For example, "a<B>x<b>y" split at "<b>" gives "a", "x"
    // and "y".
    const std::string ld = lower(doc), ls = lower(sep);
    std::vector<std::string> out;
    size_t start = 0, at;
    while ((at = ld.find(ls, start)) != std::string::npos) {
        out.push_back(doc.substr(start, at - start));
        start = at + sep.size();
    }
    out.push_back(doc.substr(start));
    return out;
}

size_t ifind(const std::string& doc, const std::string& what, size_t from = 0) {
    return lower(doc).find(lower(what), from);
}

}  // namespace

std::string getTagText(const std::string& doc, const std::string& tag, int n) {
    // A tag that never appears gives kNotFound, while a tag that appears fewer than n times gives
    // kTooFew.
    if (ifind(doc, "<" + tag + ">") == std::string::npos) return kNotFound;
    const auto pieces = split(doc, "<" + tag + ">");
    // Piece 0 is the text before the first tag, so n = 1 is the first occurrence; with two tags
    // there are 3 pieces, and n = 3 gives kTooFew.
    if (static_cast<int>(pieces.size()) - 1 < n) return kTooFew;
    const std::string& p = pieces[static_cast<size_t>(n)];
    // The text runs to the closing tag, or to the end of the piece when the tag is not closed.
    return p.substr(0, ifind(p, "</" + tag + ">"));
}

std::string getValueAttribute(const std::string& doc, const std::string& tag, int n) {
    // Presence is tested with "<tag " but the split needs the exact form `<tag value="`, and the
    // closing quote is searched case-sensitively.
    if (ifind(doc, "<" + tag + " ") == std::string::npos) return kNotFound;
    const auto pieces = split(doc, "<" + tag + " value=\"");
    if (static_cast<int>(pieces.size()) - 1 < n) return kTooFew;
    const std::string& p = pieces[static_cast<size_t>(n)];
    return p.substr(0, p.find("\">"));
}

std::string getTagBlock(const std::string& doc, const std::string& tag) {
    const auto at = ifind(doc, "<" + tag);
    if (at == std::string::npos) return kNotFound;
    // Only "<" and the name are skipped, so the block begins with the rest of the opening tag,
    // such as ">" or its attributes.
    const std::string rest = doc.substr(at + tag.size() + 1);
    return rest.substr(0, ifind(rest, "</" + tag + ">"));
}

int countTag(const std::string& doc, const std::string& tag) {
    return static_cast<int>(split(doc, "<" + tag + ">").size()) - 1;
}

std::vector<std::string> getStreamServers(const std::string& doc, const std::string& listTag,
                                          std::vector<std::string>& bitrates) {
    const std::string block = getTagBlock(doc, listTag);
    const int count = countTag(block, "rvsUrl");
    // At least one slot always exists, so [0] holds kNotFound when the block or its URLs are
    // missing; tests rely on that.
    const int size = std::max(count, 1);
    std::vector<std::string> servers(static_cast<size_t>(size));
    bitrates.assign(static_cast<size_t>(size), "");
    for (int i = 0; i < size; ++i) {
        servers[static_cast<size_t>(i)] = getTagText(block, "rvsUrl", i + 1);
        bitrates[static_cast<size_t>(i)] = getValueAttribute(block, "bitrate", i + 1);
    }
    return servers;
}

std::string attribute(const std::string& doc, const std::string& name) {
    // This lookup is case-sensitive and takes the first match anywhere in doc, not only inside one
    // element.
    const auto at = doc.find(" " + name + "=");
    if (at == std::string::npos) return {};
    const auto open = doc.find('"', at + 1);
    if (open == std::string::npos) return {};
    const auto close = doc.find('"', open + 1);
    if (close == std::string::npos) return {};
    return doc.substr(open + 1, close - open - 1);
}

}  // namespace headend::test
