// The media library window with its real page: rows as text, keys and clicks reaching play, repeat,
// exit and delete, the pointer moving the selection, a missing page and the two file helpers.
#include "shell/library/forms/mediaLibrary.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

#include "tests/shell/session/forms/FormsTestSupport.h"

namespace {

constexpr int kPageWaitMs = 60000;  // a browser start on a loaded machine is slow

MediaInfo title(const QString& file, const QString& name) {
  MediaInfo m;
  m.remoteFileName = file;
  m.mediaTitle = name;
  m.setFileExtension("mp4");
  return m;
}

class MediaLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_.resize(320, 200);
    lib_ = std::make_unique<mediaLibrary>(&owner_);
    lib_->message = [this](const QString& text) { messages_ << text; };
    lib_->loadThisPlayList = [this](const QList<MediaInfo>& list) {
      QStringList files;
      for (const MediaInfo& m : list) files << m.remoteFileName;
      played_ << files.join(u',');
    };
    lib_->setPlayListToRepeat = [this](bool on) { repeats_ << on; };
    lib_->showMainWindow = [this] { ++mainShown_; };
  }

  void open(bool threeTitles = true) {
    if (threeTitles) {
      // Added before the page is ready: the rows must still appear.
      lib_->addToPlayList(title("clip", "Short Clip"));
      lib_->addToPlayList(title("long", "A Film With A Title Far Too Long For One Row"));
      lib_->addToPlayList(title("mark", "<b>Bold</b> & \"Quoted\" <img src=x onerror=alert(1)>"));
    }
    lib_->showLibrary();
    ASSERT_TRUE(kelvotest::waitUntil([&] { return lib_->isPageLoaded() && lib_->isBridgeReady(); }, kPageWaitMs));
  }

  QVariant js(const QString& code) {
    // Shared with the callback: an answer that comes after the wait gave up must land somewhere alive.
    auto result = std::make_shared<std::optional<QVariant>>();
    lib_->PlayListView()->page()->runJavaScript(code, [result](const QVariant& v) { *result = v; });
    EXPECT_TRUE(kelvotest::waitUntil([&] { return result->has_value(); })) << code.toStdString();
    return result->value_or(QVariant());
  }
  QStringList jsList(const QString& code) {
    QStringList out;
    for (const QJsonValue v : QJsonDocument::fromJson(js("JSON.stringify(" + code + ")").toString().toUtf8()).array())
      out << v.toString();
    return out;
  }
  QStringList entryTexts() {
    return jsList("Array.from(document.querySelectorAll('[id=selectionControl]')).map(e => e.textContent)");
  }
  // What the page shows as highlighted: "play", "repeat", "exit" or "entry N".
  QStringList highlighted() {
    return jsList(
        "['play','repeat','exit']"
        ".filter(n => document.getElementsByName(n + 'button_over')[0].className.includes('hot'))"
        ".concat(Array.from(document.querySelectorAll('[id=selectionControl]'))"
        ".map((e, i) => e.style.borderStyle === 'solid' ? 'entry ' + i : '').filter(s => s))");
  }
  // Waits for the page to show exactly this highlight (the page is updated asynchronously).
  void expectHighlight(const QStringList& expected) {
    QStringList now;
    EXPECT_TRUE(kelvotest::waitUntil([&] { return (now = highlighted()) == expected; }, 10000))
        << "shown: " << now.join(" | ").toStdString() << "  expected: " << expected.join(" | ").toStdString();
  }
  void key(Qt::Key k) {
    QWidget* target = lib_->PlayListView()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, k);
  }
  QPoint centreOf(const QString& element) {
    const QVariantList r =
        js("(function(){var b=" + element + ".getBoundingClientRect();return [b.left+b.width/2,b.top+b.height/2];})()")
            .toList();
    return r.size() == 2 ? QPoint(r[0].toInt(), r[1].toInt()) : QPoint();
  }
  void hover(const QString& element) {
    QWidget* target = lib_->PlayListView()->focusProxy();
    ASSERT_NE(target, nullptr);
    QTest::mouseMove(target, centreOf(element));
  }
  void click(const QString& element) {
    QWidget* target = lib_->PlayListView()->focusProxy();
    ASSERT_NE(target, nullptr);
    const QPoint p = centreOf(element);
    QTest::mouseMove(target, p);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, p);
  }
  static QString entry(int i) { return QString("document.querySelectorAll('[id=selectionControl]')[%1]").arg(i); }
  static QString button(const char* name) { return QString("document.getElementsByName('%1')[0]").arg(name); }

  QApplication& app_ = kelvotest::guiApp();  // before any widget
  QWidget owner_;
  std::unique_ptr<mediaLibrary> lib_;
  QStringList messages_, played_;
  QList<bool> repeats_;
  int mainShown_ = 0;
};

}  // namespace

TEST_F(MediaLibraryTest, PageListsTheTitlesAsTextCutToTwentyFiveCharacters) {
  open();
  ASSERT_TRUE(kelvotest::waitUntil([&] { return entryTexts().size() == 3; }));
  EXPECT_EQ(entryTexts(), QStringList({"Short Clip", "A Film With A Title Far T", "<b>Bold</b> & \"Quoted\" <i"}));
  // The markup in a title stays text: no element came from it.
  EXPECT_EQ(js("document.querySelectorAll('#myPlayList b, #myPlayList img').length").toInt(), 0);
  EXPECT_EQ(js("document.getElementById('MLRepeat').textContent").toString(), "REPEAT");
  EXPECT_EQ(messages_, QStringList({"Short Clip is added to the playlist",
                                    "A Film With A Title Far Too Long For One Row is added to the playlist",
                                    "<b>Bold</b> & \"Quoted\" <img src=x onerror=alert(1)> is added to the playlist"}));
  expectHighlight({"play"});
  // A title added while the page shows gets its row at the end; the same file again gets none.
  lib_->addToPlayList(title("fourth", "Fourth Title"));
  lib_->addToPlayList(title("clip", "Short Clip again"));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return entryTexts().size() == 4; }));
  EXPECT_EQ(entryTexts().last(), "Fourth Title");
  EXPECT_EQ(messages_.last(), "Media is already in the playlist");
  key(Qt::Key_Right);
  key(Qt::Key_Down);
  expectHighlight({"entry 1"});
  kelvotest::pump(500);  // the page is composited apart from the widget: the picture comes from the screen
  QDir().mkpath(KELVO_TEST_OUTPUT);
  EXPECT_TRUE(lib_->screen()->grabWindow(lib_->winId()).save(KELVO_TEST_OUTPUT "/media-library.png"));
}

TEST_F(MediaLibraryTest, KeysReachEveryButtonAndTheEntries) {
  open();
  // The keys go to the page from the start.
  ASSERT_NE(lib_->focusWidget(), nullptr);
  EXPECT_TRUE(lib_->focusWidget() == lib_->PlayListView() || lib_->focusWidget() == lib_->PlayListView()->focusProxy());
  expectHighlight({"play"});
  key(Qt::Key_Right);
  expectHighlight({"entry 0"});
  key(Qt::Key_Up);  // up from the first entry selects the last
  expectHighlight({"entry 2"});
  key(Qt::Key_Delete);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return entryTexts().size() == 2; }));
  EXPECT_EQ(entryTexts(), QStringList({"Short Clip", "A Film With A Title Far T"}));
  expectHighlight({"entry 1"});
  key(Qt::Key_Left);
  expectHighlight({"play"});
  key(Qt::Key_Down);
  expectHighlight({"repeat"});
  key(Qt::Key_Return);
  EXPECT_EQ(repeats_, QList<bool>({true}));
  EXPECT_TRUE(kelvotest::waitUntil([&] { return js("document.getElementById('MLRepeat').textContent") == "ONCE"; }));
  key(Qt::Key_Down);
  expectHighlight({"exit"});
  key(Qt::Key_Enter);
  EXPECT_FALSE(lib_->isVisible());
  EXPECT_EQ(mainShown_, 1);
  EXPECT_TRUE(played_.isEmpty());

  lib_->showLibrary();
  key(Qt::Key_Down);  // from exit round to play
  expectHighlight({"play"});
  key(Qt::Key_Return);
  EXPECT_EQ(played_, QStringList({"clip,long"}));
  EXPECT_FALSE(lib_->isVisible());
  EXPECT_EQ(mainShown_, 2);

  // Enter on an entry starts there; with repeat on, the earlier titles follow.
  lib_->showLibrary();
  key(Qt::Key_Right);
  key(Qt::Key_Down);
  key(Qt::Key_Return);
  EXPECT_EQ(played_.last(), "long,clip");

  lib_->showLibrary();
  key(Qt::Key_Escape);
  EXPECT_FALSE(lib_->isVisible());
  EXPECT_EQ(mainShown_, 4);
}

TEST_F(MediaLibraryTest, RemovingTheOnlyEntryReturnsToPlay) {
  lib_->addToPlayList(title("clip", "Short Clip"));
  open(false);
  key(Qt::Key_Down);
  key(Qt::Key_Right);
  expectHighlight({"entry 0"});
  key(Qt::Key_Delete);
  expectHighlight({"play"});
  EXPECT_TRUE(entryTexts().isEmpty());
  EXPECT_EQ(js("getComputedStyle(document.getElementById('emptyHint')).display").toString(), "block");
  kelvotest::pump(500);
  QDir().mkpath(KELVO_TEST_OUTPUT);
  EXPECT_TRUE(lib_->screen()->grabWindow(lib_->winId()).save(KELVO_TEST_OUTPUT "/media-library-empty.png"));
  // Nothing left to switch to.
  key(Qt::Key_Right);
  key(Qt::Key_Return);
  expectHighlight({"play"});
  EXPECT_TRUE(played_.isEmpty());
  EXPECT_EQ(messages_.last(), MediaLibraryNavigator::emptyPlaylistText());
  EXPECT_TRUE(lib_->isVisible());
}

TEST_F(MediaLibraryTest, MouseHoverSelectsAndClicksAct) {
  open();
  hover(entry(1));
  using Section = MediaLibraryNavigator::Section;
  ASSERT_TRUE(kelvotest::waitUntil([&] { return lib_->navigator().section() == Section::Playlist; }));
  EXPECT_EQ(lib_->navigator().index(), 1);
  expectHighlight({"entry 1"});
  key(Qt::Key_Down);  // the keys go on from where the pointer is
  expectHighlight({"entry 2"});

  click(button("repeatbutton_over"));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return repeats_.size() == 1; }));
  EXPECT_TRUE(kelvotest::waitUntil([&] { return js("document.getElementById('MLRepeat').textContent") == "ONCE"; }));
  click(button("repeatbutton_over"));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return repeats_.size() == 2; }));
  EXPECT_EQ(repeats_, QList<bool>({true, false}));

  click(entry(2));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !played_.isEmpty(); }));
  EXPECT_EQ(played_, QStringList({"mark"}));
  EXPECT_FALSE(lib_->isVisible());

  lib_->showLibrary();
  click(button("playbutton_over"));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return played_.size() == 2; }));
  EXPECT_EQ(played_.last(), "clip,long,mark");

  lib_->showLibrary();
  click(button("exitbutton_over"));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !lib_->isVisible(); }));
  EXPECT_EQ(played_.size(), 2);
}

TEST_F(MediaLibraryTest, ABrowserLedElsewhereComesBackWithTheWholePlaylist) {
  open();
  key(Qt::Key_Right);
  key(Qt::Key_Down);
  lib_->navigator().MLRepeat();
  expectHighlight({"entry 1"});
  int readyAgain = 0;
  QObject::connect(lib_.get(), &mediaLibrary::pageReady, [&] { ++readyAgain; });
  js("location.href = 'about:blank'; 0;");
  ASSERT_TRUE(kelvotest::waitUntil([&] { return readyAgain == 1 && lib_->isBridgeReady(); }, kPageWaitMs));
  EXPECT_EQ(entryTexts(), QStringList({"Short Clip", "A Film With A Title Far T", "<b>Bold</b> & \"Quoted\" <i"}));
  expectHighlight({"entry 1"});
  EXPECT_EQ(js("document.getElementById('MLRepeat').textContent").toString(), "ONCE");
  key(Qt::Key_Down);
  expectHighlight({"entry 2"});
}

TEST(MediaLibraryPageTest, AMissingPageSaysSoAndEscapeStillCloses) {
  kelvotest::guiApp();
  QTemporaryDir dir;
  int mainShown = 0;
  mediaLibrary lib(nullptr, dir.filePath("playlistSkin.html"));
  lib.showMainWindow = [&] { ++mainShown; };
  lib.message = [](const QString&) {};
  lib.showLibrary();
  auto text = std::make_shared<QString>();
  ASSERT_TRUE(kelvotest::waitUntil(
      [&] {
        lib.PlayListView()->page()->toPlainText([text](const QString& t) { *text = t; });
        kelvotest::pump(100);
        return text->contains("missing");
      },
      kPageWaitMs));
  EXPECT_TRUE(text->contains(dir.filePath("playlistSkin.html"))) << text->toStdString();
  EXPECT_FALSE(lib.isPageLoaded());
  lib.addToPlayList(title("clip", "Short Clip"));  // kept for when a page is there; nothing breaks
  EXPECT_EQ(lib.navigator().playlist().size(), 1);
  QTest::keyClick(&lib, Qt::Key_Escape);
  EXPECT_EQ(mainShown, 1);
  EXPECT_FALSE(lib.isVisible());
}

TEST(MediaLibraryPageTest, GoingAwayWhileThePageLoadsIsHarmless) {
  kelvotest::guiApp();
  for (int i = 0; i < 3; ++i) {
    auto lib = std::make_unique<mediaLibrary>();
    lib->message = [](const QString&) {};
    lib->addToPlayList(title("clip", "Short Clip"));
    lib->showLibrary();
    kelvotest::pump(i * 50);
    lib.reset();
  }
  kelvotest::pump(500);
}

TEST(MediaLibraryPageTest, FileHelpersLookInTheMovieCache) {
  kelvotest::guiApp();
  QTemporaryDir dir;
  const QString cache = dir.path() + "/";
  QDir().mkpath(cache + "folder.mp4");
  QFile f(cache + "clip.mp4");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  mediaLibrary lib(nullptr, dir.filePath("none.html"));
  // The browser is let finish its first load before it goes: torn down while it still starts, it can hang.
  QSignalSpy loaded(lib.PlayListView(), &QWebEngineView::loadFinished);
  lib.mediaPath = [&] { return cache; };
  const struct {
    const char* name;
    bool exists;
  } cases[] = {{"clip.mp4", true}, {"folder.mp4", false}, {"missing.mp4", false}};
  for (const auto& c : cases) {
    QString name = c.name;
    EXPECT_EQ(lib.FileExists(name), c.exists) << c.name;
    EXPECT_EQ(name, cache + c.name);
  }
  QString made = dir.path() + "/a/b/c";
  EXPECT_TRUE(mediaLibrary::CreatePath(made));
  EXPECT_EQ(made, dir.path() + "/a/b/c/");
  EXPECT_TRUE(QFileInfo(made).isDir());
  kelvotest::waitUntil([&] { return !loaded.isEmpty(); }, 60000);
}
