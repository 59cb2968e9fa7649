// The whole headend: the program started as an operator starts it, a restart that keeps rentals,
// and downloads from its FTP server with a resumed transfer.
#include "headend/app/ChildProcess.h"
#include "headend/app/Headend.h"
#include "tests/headend/support/FeedReader.h"
#include "tests/headend/support/TestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace headend;
using headend::test::RawClient;

namespace {

// Each startup line may take up to a minute to appear.
constexpr std::chrono::seconds kStart{60};

// Ports stay 0 until startProgram reads them from the program's output.
struct Running {
    ChildProcess process;
    int authPort = 0;
    int httpPort = 0;
};

// Starts kelvo-headend on the test configuration and reads the ports it prints.
void startProgram(Running& r, const std::filesystem::path& dir) {
    // The database and media live in the test's folder, so starting again on the same folder
    // reuses h.db, which the restart test relies on.
    r.process.start({std::string(KELVO_BIN_DIR) + "/kelvo-headend", "--config",
                     std::string(KELVO_TEST_DATA) + "/headend/test.conf", "--database", (dir / "h.db").string(),
                     "--media", (dir / "media").string()},
                    "kelvo-headend");
    const auto web = r.process.waitForLine("web services on", kStart);
    ASSERT_TRUE(web);
    // The web line ends in ":PORT/", so the trailing slash is cut before the port is parsed.
    r.httpPort = portFromLine(web->substr(0, web->size() - 1));  // "...:PORT/"
    const auto auth = r.process.waitForLine("authentication server on", kStart);
    ASSERT_TRUE(auth);
    r.authPort = portFromLine(*auth);
    ASSERT_TRUE(r.process.waitForLine("ready", kStart));
    r.process.forwardOutput();
    // A zero port means portFromLine found no number in the printed line.
    ASSERT_GT(r.httpPort, 0);
    ASSERT_GT(r.authPort, 0);
}

// The tests use charge 1 to rent the title and charge 0 to read back its state without renting.
std::string ppv(int port, const std::string& media, int charge) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20, 0);
    auto r = c.Post("/ppvXml20090201.aspx",
                    "ispID=acme&username=bob&password=builder&medialibraryid=" + media + "&charge=" +
                        std::to_string(charge),
                    "application/x-www-form-urlencoded");
    // A failed request returns a readable body, so the tag checks fail with a message instead of
    // dereferencing an empty result.
    return r ? r->body : "NO ANSWER";
}

TEST(HeadendProgram, ServesEverythingAndRemembersARentalAfterARestart) {
    const auto dir = test::freshDir("app_restart");
    {
        Running r;
        startProgram(r, dir);
        RawClient c(r.authPort);
        // The login line gives the ISP, user and password.
        c.send("USER acme bob builder\r\n");
        EXPECT_EQ(c.chunk(), "RPL_ACCEPTED");
        c.send("MOVIELIST\r\n");
        const std::string list = c.until("</movieList>");
        // secureComm must name the same web port the program printed.
        EXPECT_EQ(test::attribute(list, "secureComm"), "http://127.0.0.1:" + std::to_string(r.httpPort) + "/");
        EXPECT_EQ(test::getTagText(ppv(r.httpPort, "ppv1", 1), "isSubscribed"), "2");
        r.process.stop();
    }
    Running r;
    startProgram(r, dir);
    // After the restart, charge 0 only reads state, so a subscription here can come only from the
    // rental stored in h.db before.
    const std::string state = ppv(r.httpPort, "ppv1", 0);
    EXPECT_EQ(test::getTagText(state, "isSubscribed"), "2");
    EXPECT_EQ(test::getTagText(state, "tokensLeft"), "1");
}

TEST(HeadendProgram, RefusesABadConfigurationWithItsReason) {
    const auto dir = test::freshDir("app_badconfig");
    std::ofstream(dir / "bad.conf") << "[headend]\nauth_port = eighty\n";
    ChildProcess p;
    p.start({std::string(KELVO_BIN_DIR) + "/kelvo-headend", "--config", (dir / "bad.conf").string()}, "bad");
    EXPECT_TRUE(p.waitForLine("bad.conf:2: not a number", kStart));
}

// A minimal FTP client speaking the commands the player's download engine uses.
class FtpClient {
public:
    explicit FtpClient(int port) : control_(port) {}
    // One whole reply: a multi-line reply ends with a line of its code and a blank. Replies that
    // arrive together (a transfer's 125 and 226) are handed out one at a time.
    std::string reply() {
        std::string text;
        for (;;) {
            size_t lf;
            // Keeps reading until pending_ holds at least one whole CRLF line.
            while ((lf = pending_.find("\r\n")) == std::string::npos) {
                const auto more = control_.chunk();
                // On a closed connection or an empty chunk, whatever was gathered is returned,
                // even a partial line.
                if (!more || more->empty()) return text + pending_;
                pending_ += *more;
            }
            const std::string line = pending_.substr(0, lf + 2);
            // Bytes after this line stay in pending_ for the next call, which is how a 125 and a
            // 226 read together come out separately.
            pending_.erase(0, lf + 2);
            text += line;
            // A line ends the reply when its fourth character is a space and its code equals the
            // first line's: "220 ready" ends at once, while "211-..." continues until a line
            // starting "211 ".
            if (line.size() >= 4 && line[3] == ' ' && line.compare(0, 3, text, 0, 3) == 0) return text;
        }
    }
    std::string command(const std::string& line) {
        control_.send(line + "\r\n");
        return reply();
    }
    // PASV, then the data connection to the address it names.
    std::unique_ptr<RawClient> passive() {
        const std::string r = command("PASV");
        const auto open = r.find('('), close = r.find(')');
        // Anything other than a 227 reply with parentheses gives no data connection.
        if (r.rfind("227", 0) != 0 || open == std::string::npos || close == std::string::npos) return nullptr;
        std::vector<int> h;
        std::stringstream in(r.substr(open + 1, close - open - 1));
        for (std::string part; std::getline(in, part, ',');) h.push_back(std::stoi(part));
        // The port is p1 * 256 + p2, e.g. (127,0,0,1,195,80) gives 195 * 256 + 80 = 50000; the
        // four host numbers are not used.
        return h.size() == 6 ? std::make_unique<RawClient>(h[4] * 256 + h[5]) : nullptr;
    }
    RawClient control_;
    std::string pending_;
};

TEST(HeadendFtp, DownloadsWithSizeAndResumesWithRest) {
    const auto dir = test::freshDir("app_ftp");
    auto config = test::testConfig(dir);
    config.media = dir / "media";
    config.downloads = dir / "downloads";
    config.startFtp = true;
    std::filesystem::create_directories(config.downloads);
    std::string content;
    // 300000 bytes cycling A to Z, so a transfer starting at the wrong offset sends different
    // bytes.
    for (int i = 0; i < 300000; ++i) content += static_cast<char>('A' + i % 26);
    std::ofstream(config.downloads / "clip.mp4", std::ios::binary) << content;

    Headend headend(config, KELVO_BIN_DIR);
    std::ostringstream printed;
    headend.start(printed);
    ASSERT_GT(headend.ftpPort(), 0) << printed.str();
    EXPECT_NE(printed.str().find("FTP server on ftp://127.0.0.1:" + std::to_string(headend.ftpPort())),
              std::string::npos);

    // The account's password reaches the FTP server without showing on any command line.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        EXPECT_EQ(args.find("s3cret"), std::string::npos) << entry.path();
    }

    {
        // The failed login gets its own connection, closed at the end of this block, before the
        // real login.
        FtpClient wrong(headend.ftpPort());
        EXPECT_EQ(wrong.reply().substr(0, 3), "220");
        EXPECT_EQ(wrong.command("USER fetcher").substr(0, 3), "331");
        EXPECT_EQ(wrong.command("PASS nope").substr(0, 3), "530");
    }

    FtpClient ftp(headend.ftpPort());
    EXPECT_EQ(ftp.reply().substr(0, 3), "220");
    EXPECT_EQ(ftp.command("USER fetcher").substr(0, 3), "331");
    EXPECT_EQ(ftp.command("PASS s3cret").substr(0, 3), "230");
    EXPECT_EQ(ftp.command("TYPE I").substr(0, 3), "200");
    // The whole reply is compared, so the size must be the exact byte count.
    EXPECT_EQ(ftp.command("SIZE clip.mp4"), "213 300000\r\n");
    // Any 5xx refusal is accepted for a path leading out of the downloads folder.
    EXPECT_EQ(ftp.command("SIZE ../h.db").substr(0, 1), "5");  // nothing outside the folder

    // From 123456, the expected transfer is 300000 - 123456 = 176544 bytes.
    const size_t offset = 123456;
    // The data connection is opened before REST and RETR, as in passive mode.
    auto data = ftp.passive();
    ASSERT_TRUE(data && data->connected());
    EXPECT_EQ(ftp.command("REST " + std::to_string(offset)).substr(0, 3), "350");
    const std::string opening = ftp.command("RETR clip.mp4").substr(0, 3);
    // Either 150 or 125 is accepted as the transfer opening.
    EXPECT_TRUE(opening == "150" || opening == "125") << opening;
    std::string received;
    // The data connection is read until it closes or yields an empty chunk.
    for (auto c = data->chunk(); c && !c->empty(); c = data->chunk()) received += *c;
    // The 226 completion is read only after the data is drained.
    EXPECT_EQ(ftp.reply().substr(0, 3), "226");
    EXPECT_EQ(received, content.substr(offset));
    headend.stop();
}

// The test configuration with the streaming server started on `media` inside a fresh folder.
HeadendConfig rvsConfig(const std::string& name, const std::string& media) {
    const auto dir = test::freshDir(name);
    auto config = test::testConfig(dir);
    config.media = dir / media;
    config.startRvs = true;
    // Port 0 here; the tests then expect rvsPort() to report a nonzero port once the headend runs.
    config.rvsPort = 0;
    return config;
}

TEST(HeadendRvs, StartsTheStreamingServerOnTheMediaFolder) {
    auto config = rvsConfig("app_rvs", "media");
    config.liveStreams = {"live1=clip_small.mp4"};
    config.mediaLinks = {"looping_mp4.mp4=clip_small.mp4"};
    // The make-sample-media script builds clip_small in the media folder; a nonzero exit status
    // fails the test before the headend starts.
    const std::string make = std::string(KELVO_SOURCE_DIR) + "/headend/make-sample-media " + config.media.string() +
                             " clip_small >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);

    Headend headend(config, KELVO_BIN_DIR);
    std::ostringstream printed;
    headend.start(printed);
    ASSERT_GT(headend.rvsPort(), 0) << printed.str();
    EXPECT_NE(printed.str().find("RVS server on rvs://127.0.0.1:" + std::to_string(headend.rvsPort()) + "/"),
              std::string::npos);
    // The mediaLinks entry name=target must appear as a symbolic link in the media folder.
    EXPECT_TRUE(std::filesystem::is_symlink(config.media / "looping_mp4.mp4"));
    // The streaming port must accept a TCP connection.
    EXPECT_TRUE(RawClient(headend.rvsPort()).connected());
    headend.stop();
}

TEST(HeadendRvs, WithoutMediaEverythingButStreamingStillRuns) {
    // A media folder name that is never created, so the headend starts without media.
    auto config = rvsConfig("app_nomedia", "nothing-here");
    config.startFtp = true;
    Headend headend(config, KELVO_BIN_DIR);
    std::ostringstream printed;
    headend.start(printed);
    EXPECT_NE(printed.str().find("warning: no media folder"), std::string::npos) << printed.str();
    EXPECT_NE(printed.str().find("make-sample-media"), std::string::npos);
    // FTP is requested, yet its port stays 0 when there is no media, while authentication below
    // still answers.
    EXPECT_EQ(headend.ftpPort(), 0);
    RawClient c(headend.authPort());
    c.send("USER acme bob builder\r\n");
    EXPECT_EQ(c.chunk(), "RPL_ACCEPTED");
    headend.stop();
}

}  // namespace
