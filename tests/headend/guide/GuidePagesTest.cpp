// The guide pages in a real browser engine, wired as the player wires them: the click handler
// of every "clip_control" is replaced, and must find the hidden fields already filled.
#include "headend/web/GuidePages.h"
#include "headend/web/StreamCipher.h"
#include "headend/web/WebServer.h"
#include "tests/headend/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace headend;

namespace {

// This is the default limit in waitFor, so it bounds every page load, script result and click
// poll.
constexpr int kWaitMs = 30000;  // page loads are slow on a loaded machine

// Creates one QApplication for the whole process on the first call and returns it on later calls.
// argc and argv are static because QApplication keeps referring to them. Without a DISPLAY the
// offscreen platform is chosen. Context sharing has to be set before the application is
// constructed, which Qt WebEngine needs.
QApplication& app() {
    static int argc = 1;
    static char name[] = "headend_guide_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// Runs the event loop in steps of up to 50 ms until done() holds or ms milliseconds pass, and
// returns whether done() held. Loads, script results and input all arrive as events, so nothing
// finishes unless the loop runs.
template <class Pred>
bool waitFor(Pred done, int ms = kWaitMs) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

class GuidePagesTest : public ::testing::Test {
protected:
    // app() comes first so the application exists before any widget is made. Each test gets its
    // own folder named after it, a seeded store and a web server on a free port. The server is
    // handed the same signer that load() uses for its session tokens, so those tokens pass its
    // check.
    void SetUp() override {
        app();
        const auto dir = test::freshDir(std::string("guide_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        config_ = test::testConfig(dir);
        store_ = std::make_unique<Store>(config_.database);
        store_->seed(config_);
        WebServer::Options o;
        o.port = 0;
        o.rvsBase = "rvs://127.0.0.1:7139/";
        o.addressPassphrase = config_.addressPassphrase;
        o.guide = std::filesystem::path(KELVO_SOURCE_DIR) / "headend" / "guide";
        o.sessions = signer_;
        server_ = std::make_unique<WebServer>(*store_, o);
        server_->start();
        // The view is shown at a fixed size so items have real positions for mouse clicks and
        // screenshots.
        view_ = std::make_unique<QWebEngineView>();
        view_->resize(1280, 800);
        view_->show();
    }

    // Loads a guide page with the query the player uses: provider acme, sid bob and, when
    // signedIn, a session token for acme/bob. The test fails if the load does not finish within
    // kWaitMs or reports failure. Afterwards a script replaces the click handler of each item with
    // one that copies every named field into window.clicks. Its final "0;" gives runJavaScript a
    // plain value to return.
    void load(const std::string& page, bool signedIn = true) {
        bool finished = false, ok = false;
        QObject::connect(view_.get(), &QWebEngineView::loadFinished, [&](bool success) {
            finished = true;
            ok = success;
        });
        view_->load(QUrl(QString::fromStdString("http://127.0.0.1:" + std::to_string(server_->port()) + "/guide/" +
                                                page + "?provider=acme" +
                                                (signedIn ? "&session=" + signer_->token("acme", "bob") : "") +
                                                "&sid=bob&playerVer=1.0")));
        ASSERT_TRUE(waitFor([&] { return finished; }));
        ASSERT_TRUE(ok);
        // The player's wiring: its own click handler on every item, reading the fields at click time.
        js(R"(
            window.clicks = [];
            var names = ["c_uid","c_filename","c_fileExtension","c_mediaTitle","c_actors","c_year","c_description",
              "c_total_ads","c_ad_interval","c_ad_name","c_ad_number","c_tokens","c_userTokenValue","c_numHours",
              "c_streamtype","c_mediaID","c_iptvID","c_playlist","c_adbeginning","c_cid","c_priceFormatted"];
            var els = document.getElementsByName("clip_control");
            for (var i = 0; i < els.length; i++) els[i].onclick = function () {
              var r = {};
              names.forEach(function (n) { r[n] = document.getElementsByName(n)[0].value; });
              window.clicks.push(r);
            };
            0;)");
    }

    // Runs code in the page and spins the event loop until the result callback has fired. If the
    // wait runs out, the test gets a failure and the function returns an empty QVariant.
    QVariant js(const QString& code) {
        QVariant result;
        bool done = false;
        view_->page()->runJavaScript(code, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        EXPECT_TRUE(waitFor([&] { return done; })) << code.toStdString();
        return result;
    }

    // Polls window.clicks as a JSON string until at least one click is recorded, and returns the
    // newest one. If none comes within kWaitMs it returns an empty object, so every field then
    // reads as an empty string.
    QJsonObject lastClick() {
        QJsonArray clicks;
        waitFor([&] {
            clicks = QJsonDocument::fromJson(js("JSON.stringify(window.clicks)").toString().toUtf8()).array();
            return !clicks.isEmpty();
        });
        return clicks.isEmpty() ? QJsonObject() : clicks.last().toObject();
    }

    // Centre of the n-th item, in view coordinates.
    QPoint itemCentre(int n) {
        const auto r = js(QString("var b = document.getElementsByName('clip_control')[%1].getBoundingClientRect();"
                                  "[b.left + b.width / 2, b.top + b.height / 2]").arg(n)).toList();
        // Gives (0,0) when the script does not return two numbers, for example when there is no
        // item n.
        return r.size() == 2 ? QPoint(r[0].toInt(), r[1].toInt()) : QPoint();
    }

    // Sends real mouse input to the view's focus proxy, the widget that takes input for the page,
    // so the click goes through the page's own event handling. The pointer is moved to the point
    // before clicking there.
    void clickItem(int n) {
        QWidget* target = view_->focusProxy();
        ASSERT_NE(target, nullptr);
        const QPoint p = itemCentre(n);
        QTest::mouseMove(target, p);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, p);
    }

    // Saves a picture into the test output folder. The predicate never holds, so waitFor just runs
    // events for 500 ms first, giving the page time to paint.
    void screenshot(const std::string& name) {
        const auto dir = std::filesystem::path(KELVO_TEST_OUTPUT) / "headend";
        std::filesystem::create_directories(dir);
        // The page is composited apart from the widget: take the picture from the screen.
        waitFor([] { return false; }, 500);
        view_->screen()->grabWindow(view_->winId()).save(QString::fromStdString((dir / name).string()));
    }

    std::string field(const QJsonObject& o, const char* name) { return o.value(name).toString().toStdString(); }
    // Compares each named field as a string; a field missing from the click reads as empty.
    void expectFields(const QJsonObject& o, std::initializer_list<std::pair<const char*, const char*>> expected) {
        for (const auto& [name, value] : expected) EXPECT_EQ(field(o, name), value) << name;
    }

    HeadendConfig config_;
    // Shared with the web server, so both sides use the same secret.
    std::shared_ptr<const SessionSigner> signer_ = std::make_shared<SessionSigner>("test secret");
    std::unique_ptr<Store> store_;
    std::unique_ptr<WebServer> server_;
    std::unique_ptr<QWebEngineView> view_;
};

// Every name in kGuideFields appears exactly once, and the catalogue holds three items.
TEST_F(GuidePagesTest, EveryHiddenFieldExistsExactlyOnce) {
    load("catalogue.html");
    for (const char* name : kGuideFields)
        EXPECT_EQ(js(QString("document.getElementsByName('%1').length").arg(name)).toInt(), 1) << name;
    EXPECT_EQ(js("document.getElementsByName('clip_control').length").toInt(), 3);
}

// The values must already be in the fields when the player's handler reads them during the click.
// The c_userTokenValue of 4 is the balance shown to the signed-in user, which the test without a
// session checks is absent.
TEST_F(GuidePagesTest, MouseClickOnATitleFindsItsValuesInTheFields) {
    load("catalogue.html");
    clickItem(2);  // the pay-per-view title
    const auto f = lastClick();
    screenshot("guide-catalogue.png");
    expectFields(f, {{"c_mediaID", "ppv1"},
                      {"c_mediaTitle", "Pay One"},
                      {"c_fileExtension", ".streaming"},
                      {"c_streamtype", "vod"},
                      {"c_uid", "rvs://127.0.0.1:7139/ppv_2400.ts"},
                      {"c_tokens", "3"},
                      {"c_numHours", "48"},
                      {"c_priceFormatted", "$3.00"},
                      {"c_userTokenValue", "4"},
                      {"c_adbeginning", "1"}});
}

// Item 0 is focused by script, then the window is activated and the proxy focused so key events
// reach the page. Right moves to the next item, sub1, and Return clicks it.
TEST_F(GuidePagesTest, KeyboardMovesToAnItemAndEnterClicksIt) {
    load("catalogue.html");
    js("document.getElementsByName('clip_control')[0].focus(); 0;");
    QWidget* target = view_->focusProxy();
    ASSERT_NE(target, nullptr);
    view_->activateWindow();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Right);
    QTest::keyClick(target, Qt::Key_Return);
    const auto f = lastClick();
    EXPECT_EQ(field(f, "c_mediaID"), "sub1");
    // Configured encrypted: the address decrypts with the pass phrase alone (secure token "0").
    EXPECT_EQ(field(f, "c_uid").rfind("rvs", 0), std::string::npos);
    // Decrypting c_uid with the key made from the pass phrase and token "0" must give back the
    // plain rvs address.
    EXPECT_EQ(decryptAddress(field(f, "c_uid"), addressKeyText(config_.addressPassphrase, "0")),
              "rvs://127.0.0.1:7139/sub.ts");
}

// Item 1 of the channel grid is ch2, and it streams with type iptv.
TEST_F(GuidePagesTest, ChannelGridItemsAreChannels) {
    load("channels.html");
    clickItem(1);
    const auto f = lastClick();
    screenshot("guide-channels.png");
    expectFields(f, {{"c_mediaID", "ch2"},
                      {"c_streamtype", "iptv"},
                      {"c_uid", "rvs://127.0.0.1:7139/loop.mp4"},
                      {"c_fileExtension", ".streaming"}});
}

// With only sid in the query, the balance 4 must not appear in the tokens element, and a click
// reports a balance of 0.
TEST_F(GuidePagesTest, WithoutItsSessionTheUserIdShowsNoBalance) {
    load("catalogue.html", false);
    EXPECT_EQ(js("document.querySelector('.tokens').textContent").toString().toStdString().find('4'), std::string::npos);
    clickItem(0);
    EXPECT_EQ(field(lastClick(), "c_userTokenValue"), "0");
}

// A download's c_uid is its file stem, and c_fileExtension holds its real extension instead of
// ".streaming".
TEST_F(GuidePagesTest, DownloadItemsNameTheirFile) {
    load("downloads.html");
    clickItem(0);
    const auto f = lastClick();
    expectFields(f, {{"c_uid", "clip"},
                      {"c_fileExtension", ".mp4"},
                      {"c_mediaID", "dl1"}});
}

}  // namespace
