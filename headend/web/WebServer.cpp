// cpp-httplib routes onto the services; bodies are bounded and every unknown path is a 404.
#include "headend/web/WebServer.h"

#include "headend/web/GuidePages.h"
#include "headend/web/VersionDocument.h"
#include "headend/web/WebServices.h"

#include <httplib.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace headend {
namespace {

constexpr size_t kMaxBody = 64 * 1024;  // service forms are a few hundred bytes
constexpr const char* kXml = "text/xml; charset=utf-8";
constexpr size_t kWorkers = 32;

}  // namespace

WebServer::WebServer(Store& store, Options options)
    : store_(store), options_(std::move(options)), server_(std::make_unique<httplib::Server>()) {}

WebServer::~WebServer() { stop(); }

void WebServer::routes() {
    auto services = std::make_shared<WebServices>(store_, options_.rvsBase, options_.addressPassphrase);
    auto form = [](const httplib::Request& req) { return FormFields::parse(req.body); };

    server_->Post("/ppvXml20090201.aspx", [services, form](const httplib::Request& req, httplib::Response& res) {
        res.set_content(services->payPerView(form(req)), kXml);
    });
    server_->Post("/pcPlayerChannels.aspx", [services, form](const httplib::Request& req, httplib::Response& res) {
        res.set_content(services->channelFeed(form(req)), kXml);
    });
    server_->Post("/iptvhits.aspx", [services, form](const httplib::Request& req, httplib::Response& res) {
        res.set_content(services->hit(form(req)), kXml);
    });
    const VersionSpec version = options_.version;
    server_->Get("/version.xml", [version](const httplib::Request& req, httplib::Response& res) {
        // The client appends "?" and its version, with no field name.
        const auto q = req.target.find('?');
        const std::string client = q == std::string::npos ? "" : percentDecode(req.target.substr(q + 1));
        res.set_content(versionDocument(version, client), kXml);
    });

    auto guide = std::make_shared<GuidePages>(store_, options_.guide, options_.rvsBase, options_.addressPassphrase,
                                              options_.sessions);
    const std::pair<const char*, GuidePage> pages[] = {{"/guide/channels.html", GuidePage::Channels},
                                                       {"/guide/catalogue.html", GuidePage::Catalogue},
                                                       {"/guide/downloads.html", GuidePage::Downloads}};
    for (const auto& [path, page] : pages) {
        server_->Get(path, [guide, page = page](const httplib::Request& req, httplib::Response& res) {
            const auto q = req.target.find('?');
            const std::string query = q == std::string::npos ? "" : req.target.substr(q + 1);
            const auto html =
                guide->render(page, req.get_param_value("provider"), req.get_param_value("sid"),
                              req.get_param_value("session"), query, static_cast<long long>(std::time(nullptr)));
            if (!html) {
                res.status = 404;
                res.set_content("<html><body><h1>Unknown provider</h1></body></html>", "text/html; charset=utf-8");
                return;
            }
            res.set_header("Cache-Control", "no-cache");
            res.set_content(*html, "text/html; charset=utf-8");
        });
    }
    server_->Get("/guide/(guide\\.css|guide\\.js)", [guide](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        const auto body = guide->asset(name);
        if (!body) {
            res.status = 404;
            return;
        }
        res.set_content(*body, name.ends_with(".css") ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8");
    });

    server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty()) res.set_content(std::to_string(res.status) + " " + (res.status == 404 ? "Not Found" : "Error") + "\n", "text/plain");
    });
    server_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string why = "internal error";
        try {
            std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        res.status = 500;
        res.set_content("500 " + why + "\n", "text/plain");
    });
}

void WebServer::start() {
    routes();
    server_->set_payload_max_length(kMaxBody);
    server_->set_read_timeout(5, 0);
    server_->set_write_timeout(5, 0);
    server_->set_keep_alive_timeout(5);
    // A reply goes out as two writes (head, then body): on a kept-alive connection the body would
    // wait for the client's delayed acknowledgement of the head, 40 ms on every request.
    server_->set_tcp_nodelay(true);
    // Enough workers that a handful of clients who connect and say nothing cannot hold up the
    // others for the few seconds until they time out.
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.bind);
        if (port_ < 0) port_ = 0;
    } else {
        port_ = server_->bind_to_port(options_.bind, options_.port) ? options_.port : 0;
    }
    if (port_ <= 0)
        throw std::runtime_error("web server: cannot listen on " + options_.bind + ":" + std::to_string(options_.port));
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop() before the loop runs would be ignored and the loop would then run for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WebServer::stop() {
    if (!thread_.joinable()) return;
    server_->stop();
    thread_.join();
}

}  // namespace headend
