// The configuration file: records, defaults, and a clear error with its line for bad input.
#include "headend/config/HeadendConfig.h"

#include <gtest/gtest.h>

using namespace headend;

namespace {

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

TEST(HeadendConfig, ReadsRecordsAndResolvesPathsFromTheFileFolder) {
    const auto c = parseConfig(kMinimal, "/etc/kelvo");
    EXPECT_EQ(c.authPort, 0);
    EXPECT_EQ(c.httpPort, 8081);
    EXPECT_EQ(c.media, "/etc/kelvo/media");
    ASSERT_EQ(c.items.size(), 1u);
    EXPECT_EQ(c.items[0].streams[0].bitrateKbps, 1500);  // falling bitrate order
    EXPECT_EQ(c.addressPassphrase, "Qz7RbTn2WkDpLx9MvHc4JsYe6GaUf3Ni");
}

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

struct Bad {
    const char* text;
    const char* error;
};

TEST(HeadendConfig, RejectsBadInputWithItsLine) {
    const Bad cases[] = {
        {"[headend]\nauth_port = 80x\n", "config:2: not a number"},
        {"[headend]\nauth_port = 70000\n", "config:2: out of range"},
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
