// Writes the movie list with values the client finds by " name=" lookups; no value holds a quote.
#include "headend/auth/MovieList.h"

#include <cctype>

namespace headend {

std::string urlEncode(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string buildMovieList(const Account& account, const ServiceAddresses& addresses,
                           const std::string& guideSession) {
    const std::string& web = addresses.httpBase;
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<movieList";
    auto attr = [&doc](const char* name, const std::string& value) {
        doc += ' ';
        doc += name;
        doc += "=\"";
        doc += value;
        doc += '"';
    };
    // A disabled account is still told apart from a wrong password: the client shows the
    // provider's own refusal text for error="1".
    attr("error", account.enabled ? "0" : "1");
    attr("releaseEpg", "1");
    attr("epgGuide", web + "guide/channels.html?provider=" + urlEncode(account.provider) +
                         (guideSession.empty() ? "" : "&session=" + guideSession));
    attr("iptvListUrl", web + "pcPlayerChannels.aspx");
    attr("stbUpdate", "0");
    attr("stbResponse", "1");
    attr("urlEnc", "1");
    attr("secureToken", account.secureToken.empty() ? "0" : account.secureToken);
    attr("serverList", addresses.rvsServer);
    attr("secureComm", web);
    attr("needReset", "0");
    attr("playerVer", web + "version.xml");
    attr("provider", account.provider);
    attr("userTokens", std::to_string(account.tokens));
    doc += ">\r\n</movieList>";
    return doc;
}

}  // namespace headend
