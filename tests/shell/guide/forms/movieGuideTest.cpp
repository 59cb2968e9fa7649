// The guide form against a small page server: pages with one, several or no items, a real click
// reaching the program with the item's fields, the bridge hidden from the page's own scripts, and
// the item panel drawn from its model.
#include "shell/guide/forms/movieGuide.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "shell/guide/forms/clsForward.h"
#include "tests/shell/session/FakeHttpServer.h"
#include "tests/shell/session/forms/FormsTestSupport.h"
#include "tests/support/WhiteShare.h"

using kelvotest::waitUntil;

namespace {

// A guide page: items fill the hidden fields on mouse-down (as a provider's page does), so the
// click that follows reads them.
QByteArray page(int items) {
  QByteArray html = "<html><body style='margin:0;background:#203060;color:white'>";
  for (int i = 0; i < items; ++i) {
    html += "<div name='clip_control' id='item" + QByteArray::number(i) +
            "' style='width:300px;height:80px;margin:10px;background:#446' onmousedown=\"fill(" +
            QByteArray::number(i) + ")\">Item " + QByteArray::number(i) + "</div>";
  }
  html += "<input type='hidden' name='c_uid'><input type='hidden' name='c_fileExtension'>"
          "<input type='hidden' name='c_mediaTitle'><input type='hidden' name='c_tokens'>"
          "<input type='hidden' name='c_streamtype'><input type='hidden' name='c_mediaID'>"
          "<script>function fill(i) {"
          " document.getElementsByName('c_uid')[0].value = 'rvs://127.0.0.1:7139/item' + i;"
          " document.getElementsByName('c_fileExtension')[0].value = '.streaming';"
          " document.getElementsByName('c_mediaTitle')[0].value = 'Item <' + i + '>';"
          " document.getElementsByName('c_tokens')[0].value = String(i * 5);"
          " document.getElementsByName('c_streamtype')[0].value = 'vod';"
          " document.getElementsByName('c_mediaID')[0].value = 'id-' + i; }"
          "</script></body></html>";
  return html;
}

QVariant runInPage(QWebEngineView* view, const QString& script, quint32 world = QWebEngineScript::MainWorld) {
  QVariant result;
  bool done = false;
  view->page()->runJavaScript(script, world, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  waitUntil([&] { return done; }, 10000);
  return result;
}

}  // namespace

class movieGuideTest : public ::testing::Test {
 protected:
  void SetUp() override { owner.setGeometry(0, 0, 1280, 720); }
  // Loads a page of n items and shows the guide; false when the page never got wired.
  bool open(FakeHttpServer& server) {
    QSignalSpy wired(&guide, &movieGuide::pageWired);
    guide.loadFirstPage(server.url("/guide.html"));
    guide.showGuide();
    return waitUntil([&] { return !wired.isEmpty() && !guide.isBusy(); }, 60000);
  }

  bool app_ = (kelvotest::guiApp(), true);  // before any widget
  QWidget owner;
  GuidePanelModel panel;
  movieGuide guide{panel, &owner};
};

TEST_F(movieGuideTest, ARealClickOnAnItemReachesTheProgramWithItsFields) {
  FakeHttpServer server(page(3), true, 0, "text/html");
  ASSERT_TRUE(open(server));
  EXPECT_EQ(guide.wiredItems(), 3);
  EXPECT_TRUE(guide.currentLocation().endsWith("/guide.html"));
  EXPECT_EQ(guide.epgBrowser()->page()->backgroundColor(), movieGuide::pageBackground());

  // Where item 2 is, as the page lays it out.
  const QVariantList box = runInPage(guide.epgBrowser(),
                                     "(function(){var r=document.getElementById('item2').getBoundingClientRect();"
                                     "return [r.left + r.width/2, r.top + r.height/2];})()")
                               .toList();
  ASSERT_EQ(box.size(), 2);
  QSignalSpy clicked(&guide, &movieGuide::itemClicked);
  QWidget* target = guide.epgBrowser()->focusProxy();
  ASSERT_NE(target, nullptr);
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
  ASSERT_TRUE(waitUntil([&] { return clicked.size() == 1; }, 10000));
  const MediaInfo item = clicked.at(0).at(0).value<MediaInfo>();
  EXPECT_EQ(item.remoteFileName, "rvs://127.0.0.1:7139/item2");
  EXPECT_TRUE(item.isStreaming());
  EXPECT_EQ(item.mediaTitle, "Item <2>");
  EXPECT_EQ(item.tokens, 10);
  EXPECT_EQ(item.mediaID, "id-2");
  EXPECT_TRUE(item.year.isEmpty());  // no such field on the page
  kelvotest::screenshot("guide-form-page", &guide);
}

TEST_F(movieGuideTest, PagesWithOneOrNoItem) {
  for (int items : {1, 0}) {
    FakeHttpServer server(page(items), true, 0, "text/html");
    ASSERT_TRUE(open(server)) << items;
    EXPECT_EQ(guide.wiredItems(), items);
    QSignalSpy clicked(&guide, &movieGuide::itemClicked);
    runInPage(guide.epgBrowser(), "var e = document.getElementsByName('clip_control')[0]; if (e) { fill(0); e.click(); }");
    if (items == 1) {
      EXPECT_TRUE(waitUntil([&] { return clicked.size() == 1; }, 10000));
    } else {
      kelvotest::pump(500);
      EXPECT_TRUE(clicked.isEmpty());
    }
  }
}

TEST_F(movieGuideTest, ThePagesOwnScriptsCannotReachTheBridge) {
  FakeHttpServer server(page(1), true, 0, "text/html");
  ASSERT_TRUE(open(server));
  EXPECT_EQ(runInPage(guide.epgBrowser(), "typeof qt").toString(), "undefined");
  EXPECT_EQ(runInPage(guide.epgBrowser(), "typeof window.kelvoForwarder").toString(), "undefined");
  EXPECT_EQ(runInPage(guide.epgBrowser(), "typeof window.kelvoForwarder", QWebEngineScript::ApplicationWorld).toString(),
            "object");
}

// The share of near-white points in the guide window as its widgets draw it (browser and cover).
double whiteShare(QWidget& window) { return kelvotest::whiteShare(window.grab().toImage()); }

TEST_F(movieGuideTest, AGuideShownBeforeItsFirstPageCameNeverShowsWhite) {
  // The browser is started at sign-in, and on a slow machine the guide can be shown while its
  // first page is still on its way: neither the page's arrival nor its first frame may show white.
  QSignalSpy loaded(guide.epgBrowser(), &QWebEngineView::loadFinished);
  guide.startEngine();
  ASSERT_TRUE(waitUntil([&] { return !loaded.isEmpty(); }, 30000));
  const qint64 renderer = guide.epgBrowser()->page()->renderProcessPid();
  ASSERT_GT(renderer, 0);

  FakeHttpServer server(page(3), true, 1500, "text/html");
  QSignalSpy wired(&guide, &movieGuide::pageWired);
  guide.loadFirstPage(server.url("/guide.html"));
  guide.showGuide();
  auto* cover = guide.findChild<QWidget*>("cover");
  ASSERT_NE(cover, nullptr);
  double worst = 0;
  const bool settled = waitUntil([&] {
    worst = std::max(worst, whiteShare(guide));
    return !wired.isEmpty() && !guide.isBusy() && !cover->isVisible();
  }, 60000);
  ASSERT_TRUE(settled);
  kelvotest::pump(300);
  worst = std::max(worst, whiteShare(guide));
  EXPECT_LT(worst, 0.2) << "the guide showed white";
  // The page came into the renderer the browser started with: a change of renderer in front of
  // the subscriber shows the engine's white surface until the new one draws.
  EXPECT_EQ(guide.epgBrowser()->page()->renderProcessPid(), renderer);
  // What is left once the cover is gone is the page itself.
  const QImage drawn = guide.epgBrowser()->grab(QRect(600, 5, 4, 4)).toImage();
  EXPECT_EQ(drawn.pixelColor(1, 1), QColor("#203060"));
}

TEST_F(movieGuideTest, ThePanelFollowsItsModel) {
  panel.setStatus("Video On Demand");
  panel.setVisible(GuidePanelModel::Button::Play, true);
  panel.setVisible(GuidePanelModel::Button::Delete, true);
  guide.showGuide();
  EXPECT_TRUE(guide.second_line_status()->isVisible());
  EXPECT_EQ(guide.second_line_status()->text(), "Video On Demand");
  EXPECT_TRUE(guide.button(GuidePanelModel::Button::Play)->isVisible());
  EXPECT_FALSE(guide.button(GuidePanelModel::Button::Download)->isVisible());
  QSignalSpy pressed(&guide, &movieGuide::panelButtonClicked);
  QTest::mouseClick(guide.button(GuidePanelModel::Button::Delete), Qt::LeftButton);
  ASSERT_EQ(pressed.size(), 1);
  EXPECT_EQ(pressed.at(0).at(0).value<GuidePanelModel::Button>(), GuidePanelModel::Button::Delete);
  // Enter on a focused panel button presses it too.
  guide.button(GuidePanelModel::Button::Play)->setFocus();
  QTest::keyClick(guide.button(GuidePanelModel::Button::Play), Qt::Key_Return);
  EXPECT_EQ(pressed.size(), 2);
  // Escape closes the guide.
  QTest::keyClick(&guide, Qt::Key_Escape);
  EXPECT_FALSE(guide.isGuideVisible());
}
