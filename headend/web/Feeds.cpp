// Feed documents written in the exact forms the client's text search finds: "<tag>" without
// attributes for values, and bitrate elements with a single value attribute closed by ">".
#include "headend/web/Feeds.h"

#include "headend/auth/MovieList.h"
#include "headend/web/StreamCipher.h"

namespace headend {

// Replaces the five characters that are special in XML text and attributes with entities and
// copies every other byte, UTF-8 sequences included, as it is. The result is used both inside
// elements and inside double-quoted attributes.
std::string xmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Maps the entitlement to the client's code. Unavailable, and any value outside the four named
// ones, falls through to "-1".
std::string isSubscribedValue(Entitlement e) {
    switch (e) {
    case Entitlement::Included: return "1";
    case Entitlement::Rented: return "2";
    case Entitlement::NeedsRental: return "0";
    case Entitlement::Unavailable: break;
    }
    return "-1";
}

// Splits the path at each '/' and passes only the pieces between slashes through urlEncode, so the
// slashes stay as separators. For "a/b" it appends urlEncode("a"), then "/", then urlEncode("b")
// to the base, and a trailing slash in the path is kept.
std::string rvsAddress(const std::string& rvsBase, const std::string& path) {
    std::string out = rvsBase;
    size_t start = 0;
    // The loop runs while start is at most the size, so the piece after the last slash is still
    // visited; start = slash + 1 then passes the size and ends the loop.
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        out += urlEncode(path.substr(start, slash - start));
        if (slash < path.size()) out += '/';
        start = slash + 1;
    }
    return out;
}

std::string subscriptionAnswer(const std::string& isSubscribed, const std::string& message, int tokensLeft) {
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ppv>\r\n";
    doc += "<isSubscribed>" + isSubscribed + "</isSubscribed>\r\n";
    doc += "<tokensLeft>" + std::to_string(tokensLeft) + "</tokensLeft>\r\n";
    // Without a message, the answer carries only the code and the balance.
    if (!message.empty()) doc += "<message>" + xmlEscape(message) + "</message>\r\n";
    doc += "</ppv>";
    return doc;
}

std::string streamFeed(const StoredItem& item, const FeedContext& context, const std::string& isSubscribed) {
    const auto& spec = item.spec;
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<feed>\r\n";
    doc += "<mediaId>" + xmlEscape(spec.id) + "</mediaId>\r\n";
    doc += "<title>" + xmlEscape(spec.name) + "</title>\r\n";
    if (!isSubscribed.empty()) doc += "<isSubscribed>" + isSubscribed + "</isSubscribed>\r\n";
    // One stream gives an "rvsServers" list and two or more give an "adaptiveServers" list; an
    // item with no streams gets an empty "rvsServers" list.
    const char* list = spec.streams.size() > 1 ? "adaptiveServers" : "rvsServers";
    doc += std::string("<") + list + ">\r\n";
    for (const auto& s : spec.streams) {
        std::string address = rvsAddress(context.rvsBase, s.path);
        // Server addresses are encrypted with the context's key text only when encryptServers is
        // set. The result is the uppercase hex text from encryptAddress, which xmlEscape then
        // leaves unchanged.
        if (context.encryptServers) address = encryptAddress(address, context.keyText);
        doc += "<server><rvsUrl>" + xmlEscape(address) + "</rvsUrl><bitrate value=\"" +
               std::to_string(s.bitrateKbps) + "\">" + std::to_string(s.bitrateKbps) + " kbps</bitrate></server>\r\n";
    }
    doc += std::string("</") + list + ">\r\n";
    doc += std::string("<preRoll>") + (spec.preroll ? "1" : "0") + "</preRoll>\r\n";
    doc += "<repeatTimes>" + std::to_string(spec.ads) + "</repeatTimes>\r\n";
    doc += "<playFrequency>" + spec.adIntervalMinutes + "</playFrequency>\r\n";
    // The commercial element appears only when the item names a commercial path.
    if (!spec.commercial.empty())
        doc += "<commercialRvsUrl>" + xmlEscape(rvsAddress(context.rvsBase, spec.commercial)) + "</commercialRvsUrl>\r\n";
    doc += "</feed>";
    return doc;
}

std::string errorAnswer(const std::string& message) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ppv>\r\n<isSubscribed>-1</isSubscribed>\r\n<message>" +
           xmlEscape(message) + "</message>\r\n</ppv>";
}

std::string hitAnswer(const std::string& mediaId) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<hit>\r\n<result>OK</result>\r\n<mediaId>" +
           xmlEscape(mediaId) + "</mediaId>\r\n</hit>";
}

}  // namespace headend
