// The configuration file: records, defaults, and a clear error with its line for bad input.
#include "headend/config/HeadendConfig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

using namespace headend;

namespace {

// The smallest text that parses: one provider, one user and one title of that provider, with its
// two streams listed lowest bitrate first.
const char* kMinimal = R"(
[headend]
auth_port = 0
media = media
[provider]
name = p
[user]
provider = p
id = u
password = pw
[title]
provider = p
id = t
stream = 500 low.ts
stream = 1500 high.ts
)";

// The folder argument resolves relative paths, so media "media" under "/etc/kelvo" becomes
// "/etc/kelvo/media". Keys the text leaves out take their defaults, such as httpPort 8081 and the
// address pass phrase checked here.
TEST(HeadendConfig, ReadsRecordsAndResolvesPathsFromTheFileFolder) {
    const auto c = parseConfig(kMinimal, "/etc/kelvo");
    EXPECT_EQ(c.authPort, 0);
    EXPECT_EQ(c.httpPort, 8081);
    EXPECT_EQ(c.media, "/etc/kelvo/media");
    ASSERT_EQ(c.items.size(), 1u);
    EXPECT_EQ(c.items[0].streams[0].bitrateKbps, 1500);  // falling bitrate order
    EXPECT_EQ(c.addressPassphrase, "Qz7RbTn2WkDpLx9MvHc4JsYe6GaUf3Ni");
}

// Loads the demo file from the source tree. Changing its port, its two users (with "demo" first),
// its three channels or its downloads makes this fail.
TEST(HeadendConfig, DemoConfigurationLoads) {
    const auto c = loadConfig(std::filesystem::path(KELVO_SOURCE_DIR) / "headend" / "demo.conf");
    EXPECT_EQ(c.authPort, 8080);
    ASSERT_EQ(c.users.size(), 2u);
    EXPECT_EQ(c.users[0].id, "demo");
    int channels = 0, downloads = 0;
    for (const auto& i : c.items) {
        channels += i.kind == ItemKind::Channel;
        downloads += i.kind == ItemKind::Download;
    }
    EXPECT_EQ(channels, 3);
    EXPECT_GE(downloads, 1);
}

// Every stream, advertisement and download of the demo names a file the sample script makes, a
// live channel or a link to such a file.
TEST(HeadendConfig, DemoConfigurationNamesOnlySampleMedia) {
    const auto c = loadConfig(std::filesystem::path(KELVO_SOURCE_DIR) / "headend" / "demo.conf");
    std::set<std::string> files;
    // Runs the sample script with --list and takes each printed line, without its line feed, as a
    // file name.
    FILE* list = popen((std::string(KELVO_SOURCE_DIR) + "/headend/make-sample-media --list").c_str(), "r");
    ASSERT_NE(list, nullptr);
    char line[256];
    while (std::fgets(line, sizeof line, list)) files.insert(std::string(line, std::strcspn(line, "\n")));
    pclose(list);
    ASSERT_FALSE(files.empty());
    std::set<std::string> names;  // what the streaming server finds: a file name without its extension
    // Names keep everything before the last dot, so "clip_small.mp4" adds "clip_small".
    for (const auto& f : files) names.insert(f.substr(0, f.rfind('.')));
    // Live entries and links are NAME=FILE. The part after '=' must be a listed file, and the part
    // before becomes a name the server can find; a link's name also loses its extension.
    for (const auto& live : c.liveStreams) {
        EXPECT_TRUE(files.count(live.substr(live.find('=') + 1))) << live;
        names.insert(live.substr(0, live.find('=')));
    }
    for (const auto& link : c.mediaLinks) {
        EXPECT_TRUE(files.count(link.substr(link.find('=') + 1))) << link;
        const auto made = link.substr(0, link.find('='));
        names.insert(made.substr(0, made.rfind('.')));
    }
    for (const auto& i : c.items) {
        for (const auto& s : i.streams) EXPECT_TRUE(names.count(s.path)) << i.id << ": " << s.path;
        if (!i.commercial.empty()) {
            EXPECT_TRUE(names.count(i.commercial)) << i.id << ": " << i.commercial;
        }
        // A download is checked against its full file name, stem plus extension, not against the
        // extension-less names.
        if (i.kind == ItemKind::Download) {
            EXPECT_TRUE(files.count(i.file + i.extension)) << i.id;
        }
    }
}

struct Bad {
    const char* text;
    const char* error;
};

// Each case must throw ConfigError with the expected text in its message, and a parse that does
// not throw is reported as "accepted". Messages locate the fault as "config:" followed by the
// line, counted from 1. Stream paths that climb out with ".." or point outside the media folder
// are refused.
TEST(HeadendConfig, RejectsBadInputWithItsLine) {
    const Bad cases[] = {
        {"[headend]\nauth_port = 80x\n", "config:2: not a number"},
        {"[headend]\nauth_port = 70000\n", "config:2: out of range"},
        {"[provider]\nname = p\n[title]\nad_interval = 1.5.2\n", "config:4: not a decimal number"},
        {"[nonsense]\n", "config:1: unknown section"},
        {"[headend]\ncolour = red\n", "config:2: unknown key"},
        {"key = value\n", "config:1: key outside a section"},
        {"[headend]\njust text\n", "config:2: expected key = value"},
        {"[provider]\nname = p\n[title]\nprovider = p\nid = t\nstream = 500 ../../etc/passwd\n", "not allowed"},
        {"[provider]\nname = p\n[title]\nprovider = p\nid = t\nstream = 500 /etc/passwd\n", "inside the media folder"},
        {"[provider]\nname = p\n[user]\nprovider = q\nid = u\npassword = x\n", "unknown provider"},
        {"[provider]\nname = a\"b\n", "no blanks or quotes"},
        {"[provider]\nname = p\n[title]\nprovider = p\nid = t\naccess = ppv\ntokens = 2\nstream = 1 a.ts\n", "hours"},
    };
    for (const auto& b : cases) {
        SCOPED_TRACE(b.text);
        try {
            parseConfig(b.text, "/tmp");
            ADD_FAILURE() << "accepted";
        } catch (const ConfigError& e) {
            EXPECT_NE(std::string(e.what()).find(b.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
