// The operator's configuration of the reference headend: servers, providers, accounts and catalogue.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace headend {

// One stream of a title or channel: a path on the RVS server and its bitrate.
struct StreamSpec {
    int bitrateKbps = 0;
    std::string path;
};

struct ProviderSpec {
    std::string name;
    std::string secureToken = "0";  // "0": the client decrypts no feed addresses
};

struct UserSpec {
    std::string provider;
    std::string id;
    std::string password;      // clear text from the file, hashed before it is stored
    std::string passwordHash;  // or an already hashed password
    int tokens = 0;
    bool subscribed = false;
    bool enabled = true;
};

enum class ItemKind { Channel, Title, Download };
enum class Access { Free, Subscription, PayPerView };

// A channel, an on-demand title or a downloadable file of a provider's catalogue.
struct ItemSpec {
    ItemKind kind = ItemKind::Title;
    std::string provider;
    std::string id;  // media id at the web services
    std::string name;
    std::string description;
    std::string actors;
    std::string year;
    std::string genre;
    int number = 0;                     // channel number
    std::vector<std::string> schedule;  // channel programmes shown in the guide
    std::vector<StreamSpec> streams;    // falling bitrate order once loaded
    Access access = Access::Free;
    int tokens = 0;
    int hours = 0;
    std::string price;
    bool encrypted = false;  // the guide carries the address encrypted
    bool preroll = false;
    int ads = 0;
    std::string adIntervalMinutes = "0";  // decimal: "0.25" is every 15 seconds
    std::string commercial;  // RVS path of the advertisement
    std::string file;        // download: base name on the FTP server
    std::string extension;   // download: ".mp4"
};

struct VersionSpec {
    std::string latest = "1.0.0";
    bool required = false;
    std::string product = "Kelvo Player";
    std::string productUrl;
    std::string downloadUrl;
    std::string notes;
};

struct HeadendConfig {
    std::string bind = "127.0.0.1";
    std::string publicHost = "127.0.0.1";  // host written into addresses handed to clients
    int authPort = 8080;
    int httpPort = 8081;
    int rvsPort = 7139;
    int ftpPort = 2121;
    int pingIntervalSec = 30;    // keep-alive notices on signed-in connections
    int loginTimeoutSec = 30;    // a connection that has not signed in by then is closed
    std::string addressPassphrase = "Qz7RbTn2WkDpLx9MvHc4JsYe6GaUf3Ni";  // the client's default
    std::filesystem::path database;
    std::filesystem::path media;      // RVS root
    std::filesystem::path downloads;  // FTP root; empty: the media folder
    std::filesystem::path guide;      // page templates
    bool startRvs = true;
    int rvsRateKbps = 0;                  // 0: the streaming server's default pacing
    std::vector<std::string> liveStreams;  // NAME=FILE, relative to media
    // NEW=EXISTING: links made in the media folder at start, so that one file can be served
    // under a second name (a looping channel's address must end in "mp4").
    std::vector<std::string> mediaLinks;
    bool startFtp = true;
    std::string ftpUser = "kelvo";
    std::string ftpPassword = "kelvo";
    int ftpRateKBps = 0;  // 0: as fast as the link goes; else each transfer is held to this many KiB/s
    VersionSpec version;
    std::vector<ProviderSpec> providers;
    std::vector<UserSpec> users;
    std::vector<ItemSpec> items;
};

// Thrown with the file, line and reason of the first error.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the file; relative paths are taken from the file's folder.
HeadendConfig loadConfig(const std::filesystem::path& file);
HeadendConfig parseConfig(const std::string& text, const std::filesystem::path& baseDir,
                          const std::string& origin = "config");

}  // namespace headend
