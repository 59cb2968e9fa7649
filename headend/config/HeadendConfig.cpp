// Reads the headend's INI-style file: [sections] that may repeat, key = value lines, # comments.
#include "headend/config/HeadendConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace headend {
namespace {

// Returns empty for an all-blank string. For example, "  port = 5 \r" gives "port = 5".
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Holds the file name, base folder and current line, so every error names where it happened.
// setLine runs before each line is handled.
class Reader {
public:
    Reader(std::string origin, std::filesystem::path baseDir)
        : origin_(std::move(origin)), baseDir_(std::move(baseDir)) {}

    // Every parsing error leaves through this ConfigError, so a bad file yields no configuration
    // at all.
    [[noreturn]] void fail(const std::string& why) const {
        throw ConfigError(origin_ + ":" + std::to_string(line_) + ": " + why);
    }

    void setLine(int line) { line_ = line; }

    // from_chars must consume the whole value, so "12x", " 12" and "" all fail. Both bounds are
    // inclusive.
    int toInt(const std::string& v, int lo, int hi) const {
        int out = 0;
        const auto* end = v.data() + v.size();
        const auto r = std::from_chars(v.data(), end, out);
        if (r.ec != std::errc() || r.ptr != end) fail("not a number: \"" + v + "\"");
        if (out < lo || out > hi)
            fail("out of range " + std::to_string(lo) + ".." + std::to_string(hi) + ": " + v);
        return out;
    }

    // A plain decimal number such as "5" or "0.25": the client reads its leading number.
    std::string toDecimal(const std::string& v) const {
        // Examples: "0.25" gives digits 3 and is accepted, and "5." gives digits 1 and is
        // accepted. "." has no digits and fails, as does anything over 12 characters.
        size_t i = 0, digits = 0;
        while (i < v.size() && std::isdigit(static_cast<unsigned char>(v[i]))) ++i, ++digits;
        if (i < v.size() && v[i] == '.')
            for (++i; i < v.size() && std::isdigit(static_cast<unsigned char>(v[i])); ++i) ++digits;
        if (digits == 0 || i != v.size() || v.size() > 12) fail("not a decimal number: \"" + v + "\"");
        return v;
    }

    // Only these exact lowercase words are accepted; "Yes" fails.
    bool toBool(const std::string& v) const {
        if (v == "yes" || v == "true" || v == "1" || v == "on") return true;
        if (v == "no" || v == "false" || v == "0" || v == "off") return false;
        fail("expected yes or no: \"" + v + "\"");
    }

    std::filesystem::path toPath(const std::string& v) const {
        std::filesystem::path p(v);
        // Relative paths resolve against the config file's folder, not the working directory. For
        // example, "media" with base /etc/headend gives /etc/headend/media.
        return p.is_absolute() ? p : (baseDir_ / p).lexically_normal();
    }

    StreamSpec toStream(const std::string& v) const {
        // Splits at the first blank or tab: "800 movies/a.ts" gives 800 kbps and path
        // "movies/a.ts".
        const auto blank = v.find_first_of(" \t");
        if (blank == std::string::npos) fail("expected \"BITRATE PATH\": \"" + v + "\"");
        StreamSpec s;
        s.bitrateKbps = toInt(v.substr(0, blank), 1, 1000000);
        s.path = trim(v.substr(blank));
        checkRelative(s.path);
        return s;
    }

    // Paths handed to the streaming and FTP servers stay inside their roots.
    void checkRelative(const std::string& p) const {
        const std::filesystem::path path(p);
        // Absolute paths and any ".." component are refused. A name such as "a..b" passes, because
        // only whole components are compared.
        if (p.empty() || path.is_absolute()) fail("expected a path inside the media folder: \"" + p + "\"");
        for (const auto& part : path)
            if (part == "..") fail("\"..\" not allowed in \"" + p + "\"");
    }

    Access toAccess(const std::string& v) const {
        if (v == "free") return Access::Free;
        if (v == "subscription") return Access::Subscription;
        if (v == "ppv") return Access::PayPerView;
        fail("access is free, subscription or ppv: \"" + v + "\"");
    }

private:
    std::string origin_;
    std::filesystem::path baseDir_;
    int line_ = 0;
};

using Setter = std::function<void(const std::string& key, const std::string& value)>;

// Names travel inside quoted attributes, blank-separated sign-in lines and form bodies.
bool plainName(const std::string& s) {
    // Refuses control characters, blank, quote, angle brackets, ampersand, equals and DEL. Bytes
    // above 127 pass.
    if (s.empty()) return false;
    for (unsigned char ch : s)
        if (ch <= ' ' || ch == '"' || ch == '<' || ch == '>' || ch == '&' || ch == '=' || ch == 127) return false;
    return true;
}

// Runs after the whole file is read, so users and items may come before the provider section they
// name.
void checkRecords(const HeadendConfig& c, const std::string& origin) {
    auto err = [&](const std::string& why) { throw ConfigError(origin + ": " + why); };
    auto knownProvider = [&](const std::string& name) {
        for (const auto& p : c.providers)
            if (p.name == name) return true;
        return false;
    };
    for (const auto& p : c.providers)
        if (!plainName(p.name) || !plainName(p.secureToken))
            err("provider \"" + p.name + "\": name and secure token need letters and digits, no blanks or quotes");
    for (const auto& u : c.users) {
        if (!plainName(u.id)) err("user \"" + u.id + "\": an id needs letters and digits, no blanks or quotes");
        if (!knownProvider(u.provider)) err("user " + u.id + ": unknown provider \"" + u.provider + "\"");
        if (u.password.empty() && u.passwordHash.empty()) err("user " + u.id + ": no password");
    }
    for (const auto& i : c.items) {
        if (!plainName(i.id)) err("item \"" + i.id + "\": an id needs letters and digits, no blanks or quotes");
        if (!knownProvider(i.provider)) err("item " + i.id + ": unknown provider \"" + i.provider + "\"");
        if (i.kind == ItemKind::Download && i.file.empty()) err("download " + i.id + ": no file");
        if (i.kind != ItemKind::Download && i.streams.empty()) err("item " + i.id + ": no stream");
        if (i.ads > 0 && i.commercial.empty()) err("item " + i.id + ": ads without a commercial");
        // A rental is a ppv title or one costing tokens. For example, a ppv title with hours 0 is
        // refused.
        if (i.kind == ItemKind::Title && (i.access == Access::PayPerView || i.tokens > 0) && i.hours < 1)
            err("item " + i.id + ": a rental needs hours of 1 or more");
    }
}

}  // namespace

HeadendConfig parseConfig(const std::string& text, const std::filesystem::path& baseDir,
                          const std::string& origin) {
    HeadendConfig c;
    Reader r(origin, baseDir);
    Setter set;

    // Binds a setter to one item. A key that is not valid for the item's kind, such as "number" in
    // a [title], falls through to unknown key.
    auto itemSetter = [&](ItemSpec& i) -> Setter {
        return [&](const std::string& k, const std::string& v) {
            if (k == "provider") i.provider = v;
            else if (k == "id") i.id = v;
            else if (k == "name") i.name = v;
            else if (k == "description") i.description = v;
            else if (k == "actors") i.actors = v;
            else if (k == "year") i.year = v;
            else if (k == "genre") i.genre = v;
            else if (k == "number" && i.kind == ItemKind::Channel) i.number = r.toInt(v, 0, 9999);
            else if (k == "programme" && i.kind == ItemKind::Channel) i.schedule.push_back(v);
            else if (k == "stream" && i.kind != ItemKind::Download) i.streams.push_back(r.toStream(v));
            else if (k == "access" && i.kind == ItemKind::Title) i.access = r.toAccess(v);
            else if (k == "tokens" && i.kind == ItemKind::Title) i.tokens = r.toInt(v, 0, 32767);
            else if (k == "hours" && i.kind == ItemKind::Title) i.hours = r.toInt(v, 0, 32767);
            else if (k == "price") i.price = v;
            else if (k == "encrypted" && i.kind != ItemKind::Download) i.encrypted = r.toBool(v);
            else if (k == "preroll" && i.kind == ItemKind::Title) i.preroll = r.toBool(v);
            else if (k == "ads" && i.kind == ItemKind::Title) i.ads = r.toInt(v, 0, 100);
            else if (k == "ad_interval" && i.kind == ItemKind::Title) i.adIntervalMinutes = r.toDecimal(v);
            else if (k == "commercial" && i.kind == ItemKind::Title) { r.checkRelative(v); i.commercial = v; }
            else if (k == "file" && i.kind == ItemKind::Download) { r.checkRelative(v); i.file = v; }
            else if (k == "extension" && i.kind == ItemKind::Download)
                i.extension = (v.empty() || v[0] == '.') ? v : "." + v;
            else r.fail("unknown key \"" + k + "\"");
        };
    };

    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        r.setLine(++lineNo);
        const std::string line = trim(raw);
        // Only whole lines are comments; a "#" after a value stays part of the value.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            // The header must end with "]" once trimmed.
            if (line.back() != ']') r.fail("unterminated section");
            const std::string name = trim(line.substr(1, line.size() - 2));
            if (name == "headend") {
                // Each section header replaces the setter, so every key goes to the most recent
                // section.
                set = [&](const std::string& k, const std::string& v) {
                    if (k == "bind") c.bind = v;
                    else if (k == "public_host") c.publicHost = v;
                    else if (k == "auth_port") c.authPort = r.toInt(v, 0, 65535);
                    else if (k == "http_port") c.httpPort = r.toInt(v, 0, 65535);
                    else if (k == "ping_interval") c.pingIntervalSec = r.toInt(v, 1, 86400);
                    else if (k == "login_timeout") c.loginTimeoutSec = r.toInt(v, 1, 86400);
                    else if (k == "address_passphrase") c.addressPassphrase = v;
                    else if (k == "database") c.database = r.toPath(v);
                    else if (k == "media") c.media = r.toPath(v);
                    else if (k == "guide") c.guide = r.toPath(v);
                    else r.fail("unknown key \"" + k + "\"");
                };
            } else if (name == "rvs") {
                set = [&](const std::string& k, const std::string& v) {
                    if (k == "port") c.rvsPort = r.toInt(v, 0, 65535);
                    else if (k == "start") c.startRvs = r.toBool(v);
                    else if (k == "rate") c.rvsRateKbps = r.toInt(v, 0, 10000000);
                    else if (k == "live") {
                        // Only the part after the first "=" is checked as a path, as in
                        // "news=live/news.ts". An "=" in first place means an empty name and is
                        // refused.
                        const auto eq = v.find('=');
                        if (eq == std::string::npos || eq == 0) r.fail("expected live = NAME=FILE");
                        r.checkRelative(v.substr(eq + 1));
                        c.liveStreams.push_back(v);
                    } else if (k == "link") {
                        const auto eq = v.find('=');
                        if (eq == std::string::npos || eq == 0) r.fail("expected link = NEW=EXISTING");
                        r.checkRelative(v.substr(0, eq));
                        r.checkRelative(v.substr(eq + 1));
                        // NEW must be a bare name with no folder.
                        if (v.substr(0, eq).find('/') != std::string::npos) r.fail("a link is made in the media folder itself");
                        c.mediaLinks.push_back(v);
                    } else r.fail("unknown key \"" + k + "\"");
                };
            } else if (name == "ftp") {
                set = [&](const std::string& k, const std::string& v) {
                    if (k == "port") c.ftpPort = r.toInt(v, 0, 65535);
                    else if (k == "start") c.startFtp = r.toBool(v);
                    else if (k == "user") c.ftpUser = v;
                    else if (k == "password") c.ftpPassword = v;
                    else if (k == "rate") c.ftpRateKBps = r.toInt(v, 0, 10000000);
                    else if (k == "folder") c.downloads = r.toPath(v);
                    else r.fail("unknown key \"" + k + "\"");
                };
            } else if (name == "version") {
                set = [&](const std::string& k, const std::string& v) {
                    if (k == "latest") c.version.latest = v;
                    else if (k == "required") c.version.required = r.toBool(v);
                    else if (k == "product") c.version.product = v;
                    else if (k == "product_url") c.version.productUrl = v;
                    else if (k == "download_url") c.version.downloadUrl = v;
                    else if (k == "notes") c.version.notes = v;
                    else r.fail("unknown key \"" + k + "\"");
                };
            } else if (name == "provider") {
                // Every [provider], [user], [channel], [title] or [download] header appends a new
                // record, and the setter writes into it.
                c.providers.emplace_back();
                set = [&, &p = c.providers.back()](const std::string& k, const std::string& v) {
                    if (k == "name") p.name = v;
                    else if (k == "secure_token") p.secureToken = v.empty() ? "0" : v;
                    else r.fail("unknown key \"" + k + "\"");
                };
            } else if (name == "user") {
                c.users.emplace_back();
                set = [&, &u = c.users.back()](const std::string& k, const std::string& v) {
                    if (k == "provider") u.provider = v;
                    else if (k == "id") u.id = v;
                    else if (k == "password") u.password = v;
                    else if (k == "password_hash") u.passwordHash = v;
                    else if (k == "tokens") u.tokens = r.toInt(v, 0, 1000000000);
                    else if (k == "subscribed") u.subscribed = r.toBool(v);
                    else if (k == "enabled") u.enabled = r.toBool(v);
                    else r.fail("unknown key \"" + k + "\"");
                };
            } else if (name == "channel" || name == "title" || name == "download") {
                c.items.emplace_back();
                c.items.back().kind = name == "channel" ? ItemKind::Channel
                                      : name == "title" ? ItemKind::Title
                                                        : ItemKind::Download;
                set = itemSetter(c.items.back());
            } else {
                r.fail("unknown section [" + name + "]");
            }
            continue;
        }
        // Splits at the first "=", so values may contain "=", as live and link lines do.
        const auto eq = line.find('=');
        if (eq == std::string::npos) r.fail("expected key = value");
        // Refuses keys that come before any section header.
        if (!set) r.fail("key outside a section");
        set(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }

    // Orders streams from highest bitrate down; stable sorting keeps file order among equal
    // bitrates.
    for (auto& i : c.items)
        std::stable_sort(i.streams.begin(), i.streams.end(),
                         [](const StreamSpec& a, const StreamSpec& b) { return a.bitrateKbps > b.bitrateKbps; });
    checkRecords(c, origin);
    return c;
}

HeadendConfig loadConfig(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Binary mode keeps "\r" in each line, and trim later strips it.
    if (!in) throw ConfigError(file.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    // absolute() makes the base folder absolute even for a relative path, while error messages
    // keep the path as given.
    return parseConfig(text.str(), std::filesystem::absolute(file).parent_path(), file.string());
}

}  // namespace headend
