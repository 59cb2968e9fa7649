// Pages are rendered here from page.html; the values of each item travel in data-c_* attributes
// that guide.js copies into the hidden fields on mouse-down, focus and hover.
#include "headend/web/GuidePages.h"

#include "headend/web/Feeds.h"
#include "headend/web/PageTemplate.h"
#include "headend/web/StreamCipher.h"

#include <cctype>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>

namespace headend {
namespace {

constexpr int kSlotMinutes = 30;  // one cell of the channel grid
constexpr int kSlots = 6;         // three hours of programme

// Formats the time in the server's local time zone as "HH:MM"; the five characters plus the
// terminator fit in the 8-byte buffer.
std::string clock(long long epoch) {
    const std::time_t t = static_cast<std::time_t>(epoch);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[8];
    std::strftime(buf, sizeof buf, "%H:%M", &tm);
    return buf;
}

// A stable hue per title so posters keep their colour between visits.
int hueOf(const std::string& id) {
    // Each byte is XORed in and the result multiplied with unsigned wraparound, so the same id
    // always gives the same value; the remainder by 360 keeps the hue in 0..359.
    unsigned h = 2166136261u;
    for (unsigned char c : id) h = (h ^ c) * 16777619u;
    return static_cast<int>(h % 360);
}

// Takes the first character of each word when it is a letter or digit, up to two: "The Big Sleep"
// gives "TB". Only a blank starts a new word, so "Star-Wars Rebels" gives "SR", and a word that
// opens with punctuation, like "(Live)", adds nothing.
std::string initials(const std::string& name) {
    std::string out;
    bool start = true;
    for (char c : name) {
        if (start && std::isalnum(static_cast<unsigned char>(c)) && out.size() < 2) out += c;
        start = c == ' ';
    }
    return out;
}

// The checks run in this order: a free title says "Free", and a subscription title with no token
// cost says "Subscription". Otherwise the configured price text wins, and without one the cost is
// shown in tokens, so 3 tokens gives "3 tokens".
std::string priceText(const ItemSpec& s) {
    if (s.access == Access::Free) return "Free";
    if (s.access == Access::Subscription && s.tokens == 0) return "Subscription";
    if (!s.price.empty()) return s.price;
    return std::to_string(s.tokens) + " tokens";
}

}  // namespace

GuidePages::GuidePages(Store& store, std::filesystem::path templates, std::string rvsBase,
                       std::string addressPassphrase, std::shared_ptr<const SessionSigner> signer)
    : store_(store), templates_(std::move(templates)), rvsBase_(std::move(rvsBase)),
      passphrase_(std::move(addressPassphrase)), signer_(std::move(signer)) {}

// Reads the whole file as bytes on every call, so an edited template shows on the next request; a
// missing file throws std::runtime_error.
std::string GuidePages::readTemplate(const std::string& name) const {
    std::ifstream in(templates_ / name, std::ios::binary);
    if (!in) throw std::runtime_error("guide template missing: " + (templates_ / name).string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<std::string> GuidePages::asset(const std::string& name) const {
    // Only these two names are served, so a request cannot reach any other file under the template
    // folder.
    if (name != "guide.css" && name != "guide.js") return std::nullopt;
    return readTemplate(name);
}

std::string GuidePages::item(const StoredItem& stored, const Account* account, const std::string& secureToken,
                             const std::string& inner, const std::string& extraClass) const {
    const ItemSpec& s = stored.spec;
    std::map<std::string, std::string> f;
    // Every field starts empty, so each item carries all of kGuideFields as data- attributes in
    // the same order whatever its kind. c_tokens and c_numHours default to "0", and only titles
    // replace them.
    for (const char* name : kGuideFields) f[name] = "";
    f["c_mediaTitle"] = s.name;
    f["c_actors"] = s.actors;
    f["c_year"] = s.year;
    f["c_description"] = s.description;
    f["c_mediaID"] = s.id;
    f["c_tokens"] = "0";
    f["c_numHours"] = "0";
    // Without a signed-in account, the balance handed to the client is 0.
    f["c_userTokenValue"] = account ? std::to_string(account->tokens) : "0";
    if (s.kind == ItemKind::Download) {
        f["c_uid"] = s.file;
        f["c_filename"] = s.file + s.extension;
        f["c_fileExtension"] = s.extension;
        f["c_streamtype"] = "download";
    } else {
        // Only the first stream's address goes into c_uid. An item without streams gets an empty
        // address, which, if encrypted, still becomes one zero-padded block of 32 hex characters.
        std::string address = s.streams.empty() ? std::string() : rvsAddress(rvsBase_, s.streams.front().path);
        // With a secure token the client decrypts every feed address with the key it forms from
        // the item's own address, so then every item address goes out encrypted.
        if (s.encrypted || (secureToken != "0" && !secureToken.empty()))
            address = encryptAddress(address, addressKeyText(passphrase_, secureToken));
        f["c_uid"] = address;
        f["c_filename"] = s.name;
        f["c_fileExtension"] = ".streaming";
        f["c_streamtype"] = s.kind == ItemKind::Channel ? "iptv" : "vod";
    }
    if (s.kind == ItemKind::Channel) {
        f["c_iptvID"] = s.id;
        f["c_cid"] = std::to_string(s.number);
        // A channel whose first stream path ends in "mp4" is marked "1" in c_playlist; any other
        // channel, or one without streams, gets "0".
        const bool loop = !s.streams.empty() && s.streams.front().path.ends_with("mp4");
        f["c_playlist"] = loop ? "1" : "0";
    }
    if (s.kind == ItemKind::Title) {
        f["c_tokens"] = std::to_string(s.tokens);
        f["c_numHours"] = std::to_string(s.hours);
        f["c_priceFormatted"] = priceText(s);
        f["c_total_ads"] = std::to_string(s.ads);
        f["c_ad_number"] = std::to_string(s.ads);
        f["c_ad_interval"] = s.adIntervalMinutes;
        f["c_ad_name"] = s.commercial;
        f["c_adbeginning"] = s.preroll ? "1" : "0";
    }
    // Every attribute value, the title in aria-label included, goes through xmlEscape, so a quote
    // in a name cannot end the attribute. The inner markup is inserted as it is, so callers escape
    // its text themselves.
    std::string html = "<div name=\"clip_control\" class=\"clip " + extraClass +
                       "\" tabindex=\"0\" role=\"button\" aria-label=\"" + xmlEscape(s.name) + "\"";
    for (const char* name : kGuideFields) html += std::string(" data-") + name + "=\"" + xmlEscape(f[name]) + "\"";
    html += ">" + inner + "</div>\n";
    return html;
}

std::optional<std::string> GuidePages::render(GuidePage page, const std::string& provider, const std::string& user,
                                              const std::string& session, const std::string& query, long long now) {
    // An unknown provider gets no page at all, while a known one always gets one. The account is
    // looked up only when a signer exists, the user is non-empty and the session token checks out;
    // otherwise the page is anonymous and TOKENS shows a dash.
    const auto token = store_.providerSecureToken(provider);
    if (!token) return std::nullopt;
    const std::string secureToken = *token;
    std::optional<Account> account;
    if (signer_ && !user.empty() && signer_->check(provider, user, session)) account = store_.account(provider, user);

    std::string content;
    std::string title;
    if (page == GuidePage::Channels) {
        title = "Channels";
        const long long slot = kSlotMinutes * 60LL;
        // Rounds down to the start of the current 30-minute slot: with now = 6100 and slot = 1800,
        // start is 5400, and the header shows that time and the five half hours after it.
        const long long start = now / slot * slot;
        content += "<div class=\"grid\">\n<div class=\"grid-head\"><div class=\"chan-head\">Channel</div>";
        for (int i = 0; i < kSlots; ++i) content += "<div class=\"time\">" + clock(start + i * slot) + "</div>";
        content += "</div>\n";
        for (const auto& ch : store_.items(provider, ItemKind::Channel)) {
            std::string inner = "<div class=\"chan\"><span class=\"num\">" + std::to_string(ch.spec.number) +
                                "</span><span class=\"chan-name\">" + xmlEscape(ch.spec.name) + "</span></div>";
            const auto& shows = ch.spec.schedule;
            for (int i = 0; i < kSlots; ++i) {
                // Rotates the schedule by absolute slot number, so every visitor sees the same
                // show in the same slot. With four shows and start / slot = 3, the cells show
                // entries 3, 0, 1, 2, 3, 0. A channel without a schedule repeats its own name in
                // every cell.
                const std::string show =
                    shows.empty() ? ch.spec.name
                                  : shows[static_cast<size_t>((start / slot + i) % static_cast<long long>(shows.size()))];
                // Only the first cell is marked as current and gets the NOW label.
                inner += std::string("<div class=\"show") + (i == 0 ? " now" : "") + "\">" +
                         (i == 0 ? "<span class=\"live\">NOW</span>" : "") + xmlEscape(show) + "</div>";
            }
            content += item(ch, account ? &*account : nullptr, secureToken, inner, "row");
        }
        content += "</div>\n";
    } else {
        const bool downloads = page == GuidePage::Downloads;
        title = downloads ? "Downloads" : "Movies";
        content += "<div class=\"tiles\">\n";
        for (const auto& t : store_.items(provider, downloads ? ItemKind::Download : ItemKind::Title)) {
            const auto& s = t.spec;
            std::string badges;
            if (!downloads) {
                const std::string price = priceText(s);
                // Pay-per-view titles get the "ppv" badge style and all others get "incl"; when a
                // title costs tokens, their count is appended after the price text.
                badges += "<span class=\"badge " + std::string(s.access == Access::PayPerView ? "ppv" : "incl") + "\">" +
                          xmlEscape(price) + (s.tokens > 0 ? " &middot; " + std::to_string(s.tokens) + " tokens" : "") +
                          "</span>";
                if (s.streams.size() > 1) badges += "<span class=\"badge\">" + std::to_string(s.streams.size()) + " bitrates</span>";
                if (s.ads > 0) badges += std::string("<span class=\"badge\">") + (s.preroll ? "Ad first" : "Ad breaks") + "</span>";
            } else {
                badges += "<span class=\"badge\">" + xmlEscape(s.extension) + "</span>";
            }
            // The poster is a box coloured by hueOf that shows the title's initials; the genre
            // follows the year only when it is set.
            const std::string inner = "<div class=\"poster\" style=\"--hue:" + std::to_string(hueOf(s.id)) + "\">" +
                                      xmlEscape(initials(s.name)) + "</div><div class=\"tile-title\">" +
                                      xmlEscape(s.name) + "</div><div class=\"tile-meta\">" + xmlEscape(s.year) +
                                      (s.genre.empty() ? "" : " &middot; " + xmlEscape(s.genre)) +
                                      "</div><div class=\"badges\">" + badges + "</div>";
            content += item(t, account ? &*account : nullptr, secureToken, inner, "tile");
        }
        content += "</div>\n";
    }

    std::string fields;
    // Adds one empty hidden input per guide field, with the name and id taken from kGuideFields,
    // for guide.js to fill from the item's data- attributes.
    for (const char* name : kGuideFields)
        fields += std::string("<input type=\"hidden\" name=\"") + name + "\" id=\"" + name + "\" value=\"\">\n";
    // Each tab link repeats the current query, escaped for the attribute, so moving between the
    // three pages keeps the same parameters; the tab of the page being rendered gets the "active"
    // class.
    auto tab = [&](const char* file, const char* label, GuidePage p) {
        return std::string("<a class=\"tab") + (p == page ? " active" : "") + "\" href=\"" + file + "?" +
               xmlEscape(query) + "\">" + label + "</a>";
    };
    const std::string nav = tab("channels.html", "Channels", GuidePage::Channels) +
                            tab("catalogue.html", "Movies", GuidePage::Catalogue) +
                            tab("downloads.html", "Downloads", GuidePage::Downloads);
    // The page template is read fresh for each render. NAV, CONTENT and FIELDS go in as they are
    // because their text parts were escaped while they were built, while the plain values are
    // escaped here.
    return fillTemplate(readTemplate("page.html"),
                        {{"TITLE", xmlEscape(title)},
                         {"PROVIDER", xmlEscape(provider)},
                         {"USER", account ? xmlEscape(account->user) : ""},
                         {"TOKENS", account ? std::to_string(account->tokens) : "&ndash;"},
                         {"NAV", nav},
                         {"CONTENT", content},
                         {"FIELDS", fields}});
}

}  // namespace headend
