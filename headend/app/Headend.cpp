// Start order: the children first (their real ports go into the addresses we hand out), then
// the web services, then the sign-in that points clients at them.
#include "headend/app/Headend.h"

#include "headend/auth/MovieList.h"

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace headend {
namespace {

constexpr std::chrono::seconds kChildStartDeadline{30};  // a loaded machine is slow to start Python
constexpr const char* kPython = "/usr/bin/python3";     // the interpreter that has pyftpdlib
// pyftpdlib's own command line takes the password as an argument; this starts the same server
// (read-only account, passive mode, the same log lines) with the password read from stdin.
constexpr const char* kFtpLauncher = R"PY(
import logging, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
host, port, folder, user, rate = sys.argv[1:6]
password = sys.stdin.readline().rstrip("\n")
logging.basicConfig(level=logging.INFO, format="[%(levelname)1.1s %(asctime)s] %(message)s",
                    datefmt="%Y-%m-%d %H:%M:%S", stream=sys.stdout)
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, folder, perm="elr")
FTPHandler.authorizer = authorizer
if int(rate) > 0:
    ThrottledDTPHandler.write_limit = int(rate) * 1024  # what the server sends
    FTPHandler.dtp_handler = ThrottledDTPHandler
FTPServer((host, int(port)), FTPHandler).serve_forever()
)PY";

}  // namespace

int portFromLine(const std::string& line) {
    const auto colon = line.rfind(':');
    if (colon == std::string::npos) return 0;
    int port = 0;
    size_t i = colon + 1;
    bool any = false;
    for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        port = port * 10 + (line[i] - '0');
        any = true;
        if (port > 65535) return 0;
    }
    return any ? port : 0;
}

Headend::Headend(HeadendConfig config, std::filesystem::path binDir)
    : config_(std::move(config)), binDir_(std::move(binDir)) {}

Headend::~Headend() { stop(); }

void Headend::startRvs(std::ostream& out) {
    rvsPort_ = config_.rvsPort;
    if (!config_.startRvs) {
        out << "kelvo-headend: RVS server expected at rvs://" << config_.publicHost << ":" << rvsPort_ << "/\n";
        return;
    }
    const auto exe = binDir_ / "kelvo-rvsd";
    if (!std::filesystem::exists(exe)) {
        // Sign-in, guide and services still work; only playback needs the streaming server.
        out << "kelvo-headend: warning: " << exe.string() << " not found; streams will not play\n";
        out << "kelvo-headend: RVS server expected at rvs://" << config_.publicHost << ":" << rvsPort_ << "/\n";
        return;
    }
    if (!std::filesystem::is_directory(config_.media)) {
        out << "kelvo-headend: warning: no media folder " << config_.media.string()
            << " (make one with headend/make-sample-media DIR, then pass --media DIR); streams will not play\n";
        return;
    }
    for (const auto& link : config_.mediaLinks) {
        const auto eq = link.find('=');
        const auto at = config_.media / link.substr(0, eq);
        std::error_code ec;
        if (!std::filesystem::is_symlink(at, ec) && !std::filesystem::exists(at, ec))
            std::filesystem::create_symlink(link.substr(eq + 1), at, ec);
        if (ec) out << "kelvo-headend: warning: cannot link " << at.string() << ": " << ec.message() << "\n";
    }
    std::vector<std::string> argv = {exe.string(), "--root", config_.media.string(), "--port",
                                     std::to_string(config_.rvsPort), "--bind", config_.bind};
    if (config_.rvsRateKbps > 0) {
        argv.push_back("--rate");
        argv.push_back(std::to_string(config_.rvsRateKbps));
    }
    for (const auto& live : config_.liveStreams) {
        const auto eq = live.find('=');
        argv.push_back("--live");
        argv.push_back(live.substr(0, eq + 1) + (config_.media / live.substr(eq + 1)).string());
    }
    rvs_.start(argv, "kelvo-rvsd");
    const auto line = rvs_.waitForLine("listening on", kChildStartDeadline);
    rvs_.forwardOutput();
    if (!line || !(rvsPort_ = portFromLine(*line))) throw std::runtime_error("kelvo-rvsd did not start");
    out << "kelvo-headend: RVS server on rvs://" << config_.publicHost << ":" << rvsPort_ << "/ (media "
        << config_.media.string() << ")\n";
}

void Headend::startFtp(std::ostream& out) {
    if (!config_.startFtp) return;
    if (!std::filesystem::is_directory(config_.downloads)) {
        out << "kelvo-headend: warning: no download folder " << config_.downloads.string()
            << "; the FTP server is not started\n";
        return;
    }
    // The account's password goes in on stdin: on a command line every local user could read it.
    ftp_.start({kPython, "-c", kFtpLauncher, config_.bind, std::to_string(config_.ftpPort), config_.downloads.string(),
                config_.ftpUser, std::to_string(config_.ftpRateKBps)},
               "ftp", config_.ftpPassword + "\n");
    const auto line = ftp_.waitForLine("starting FTP server on", kChildStartDeadline);
    ftp_.forwardOutput();
    if (!line || !(ftpPort_ = portFromLine(line->substr(0, line->find(',')))))
        throw std::runtime_error("the FTP server did not start (is python3-pyftpdlib installed?)");
    out << "kelvo-headend: FTP server on ftp://" << config_.publicHost << ":" << ftpPort_ << "/ (user "
        << config_.ftpUser << ", folder " << config_.downloads.string() << ")\n";
}

void Headend::start(std::ostream& out) {
    store_ = std::make_unique<Store>(config_.database);
    store_->seed(config_);
    out << "kelvo-headend: database " << config_.database.string() << "\n";

    startRvs(out);
    startFtp(out);

    const std::string host = config_.publicHost;
    WebServer::Options wo;
    wo.bind = config_.bind;
    wo.port = config_.httpPort;
    wo.rvsBase = "rvs://" + host + ":" + std::to_string(rvsPort_) + "/";
    wo.addressPassphrase = config_.addressPassphrase;
    wo.guide = config_.guide;
    wo.version = config_.version;
    auto sessions = std::make_shared<const SessionSigner>();
    wo.sessions = sessions;
    web_ = std::make_unique<WebServer>(*store_, wo);
    web_->start();
    const std::string httpBase = "http://" + host + ":" + std::to_string(web_->port()) + "/";
    out << "kelvo-headend: web services on " << httpBase << "\n";
    out << "kelvo-headend: version document at " << httpBase << "version.xml\n";
    for (const auto& p : config_.providers)
        out << "kelvo-headend: guide of " << p.name << " at " << httpBase
            << "guide/channels.html?provider=" << urlEncode(p.name) << "\n";

    AuthServer::Options ao;
    ao.bind = config_.bind;
    ao.port = config_.authPort;
    ao.pingIntervalSec = config_.pingIntervalSec;
    ao.loginTimeoutSec = config_.loginTimeoutSec;
    const ServiceAddresses addresses{httpBase, wo.rvsBase};
    auth_ = std::make_unique<AuthServer>(*store_, ao, [addresses, sessions](const Account& a) {
        return buildMovieList(a, addresses, sessions->token(a.provider, a.user));
    });
    auth_->start();
    out << "kelvo-headend: authentication server on " << config_.bind << ":" << auth_->port() << "\n";
    // What the player's zelto.ini needs to reach this headend (the FTP password is in the config).
    out << "kelvo-headend: client settings: ZeltoAuthServer.URL=" << host;
    if (auth_->port() != 8080) out << ":" << auth_->port();
    if (ftpPort_ > 0)
        out << " ZeltoPlayer.deliveryServer=" << host << " ZeltoPlayer.deliveryPort=" << ftpPort_
            << " ZeltoPlayer.deliveryAccount=" << config_.ftpUser;
    out << "\n";
    out << "kelvo-headend: ready" << std::endl;
}

void Headend::stop() {
    if (auth_) auth_->stop();
    if (web_) web_->stop();
    ftp_.stop();
    rvs_.stop();
}

}  // namespace headend
