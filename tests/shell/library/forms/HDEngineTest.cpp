// The movie cache manager: the cache's volume and its space, the low-space warning on a nearly full
// volume, choosing another volume without moving, moving through the main window's hook, a slow
// volume that answers late, and a real small volume of this machine.
#include "shell/library/forms/HDEngine.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "shell/library/CacheSpaceText.h"
#include "shell/library/SystemVolumeQuery.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

namespace {

// CacheSpaceText's own GiB, so the sizes here match the texts it produces.
constexpr qint64 GiB = CacheSpaceText::kGiB;

// Every fake volume is a valid, writable ext4 volume with the given size and free space.
VolumeInfo volume(const char* root, const char* name, qint64 total, qint64 free) {
  VolumeInfo v;
  v.valid = true;
  v.rootPath = root;
  v.name = name;
  v.fileSystemType = "ext4";
  v.bytesTotal = total;
  v.bytesFree = free;
  return v;
}

// Three volumes: the system disk, a nearly full stick and one that answers only when released.
class FakeVolumes : public VolumeQuery {
 public:
  // The stick's 400000000 free bytes round to 0 GiB, so choosing it triggers the low-space
  // warning.
  FakeVolumes() {
    list_ = {volume("/", "system", 100 * GiB, 60 * GiB), volume("/media/stick", "STICK", 2 * GiB, 400000000),
             volume("/mnt/slow", "share", 4 * GiB, 3 * GiB)};
  }
  QList<VolumeInfo> volumes() const override { return list_; }
  // Picks the longest root that contains the path. The root "/" matches any path, and other roots
  // match only the path itself or paths under root + "/", so "/mnt/slowx" does not fall under
  // "/mnt/slow".
  VolumeInfo volumeAt(const QString& path) const override {
    VolumeInfo best;
    for (const VolumeInfo& v : list_)
      if ((path == v.rootPath || path.startsWith(v.rootPath == "/" ? v.rootPath : v.rootPath + "/")) &&
          v.rootPath.size() > best.rootPath.size())
        best = v;
    // A query for the slow volume waits until the test releases it; the 60 s deadline ends the
    // wait if nothing ever does.
    if (best.rootPath == "/mnt/slow") {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!released.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return best;
  }
  // The window keeps working while this wait runs, so the query runs off the test's thread; the
  // atomic lets the test release it safely.
  mutable std::atomic<bool> released{false};

 private:
  QList<VolumeInfo> list_;
};

class HDEngineTest : public ::testing::Test {
 protected:
  // The engine gets the fake volumes plus three hooks: the current cache path, a message sink, and
  // the main window's move request, which records each root and either refuses or moves path_
  // under the new root.
  void SetUp() override {
    kelvotest::guiApp();
    fake_ = std::make_shared<FakeVolumes>();
    w_ = std::make_unique<HDEngine>(fake_);
    w_->mediaPath = [this] { return path_; };
    w_->message = [this](const QString& text) { messages_ << text; };
    w_->changeDataPath = [this](const QString& root) {
      asked_ << root;
      if (refuse_) return false;
      // For example, the root "/media/stick" gives "/media/stick/home/ann/.local/share/zelto/".
      path_ = QDir::cleanPath(root + "/home/ann/.local/share/zelto") + "/";
      return true;
    };
  }
  // Releases any slow query still waiting, so it does not hold the test for up to 60 s after it
  // ends.
  void TearDown() override { fake_->released = true; }

  // Waits until the volume list is filled and no space query is running.
  void showAndWait() {
    w_->show();
    ASSERT_TRUE(kelvotest::waitUntil([&] { return !w_->isBusy() && w_->HD()->count() > 0; }));
  }
  // The volume is chosen by its root path, stored as the item data, and the wait covers the space
  // query that the choice starts.
  void pick(const QString& root) {
    w_->HD()->setCurrentIndex(w_->HD()->findData(root));
    ASSERT_TRUE(kelvotest::waitUntil([&] { return !w_->isBusy(); }));
  }

  std::shared_ptr<FakeVolumes> fake_;
  std::unique_ptr<HDEngine> w_;
  QString path_ = "/home/ann/.local/share/zelto/";
  QStringList messages_, asked_;
  bool refuse_ = false;
};

}  // namespace

TEST_F(HDEngineTest, ShowsTheCacheVolumeAndWarnsOnlyForANearlyFullOne) {
  showAndWait();
  EXPECT_EQ(w_->windowTitle(), "MOVIE CACHE MANAGER");
  EXPECT_EQ(w_->HDlabel()->text(), "/");
  EXPECT_EQ(w_->currentHDLabel()->text(), "/");
  EXPECT_FALSE(w_->currentHDLabel()->isVisible());
  EXPECT_EQ(w_->cacheFolderLabel()->text(), path_);
  // 100 GiB is shown as "100.GB".
  EXPECT_EQ(w_->totalSizeLabel()->text(), "100.GB");
  EXPECT_EQ(w_->freeSpaceLabel()->text(), "60.GB");
  EXPECT_TRUE(messages_.isEmpty());
  EXPECT_FALSE(w_->lowSpaceNote()->isVisible());
  EXPECT_EQ(w_->HD()->count(), 3);
  EXPECT_EQ(w_->HD()->itemText(1), "/media/stick  (STICK)");
  EXPECT_FALSE(w_->changeHDButton()->isEnabled());  // the cache is already there
  EXPECT_EQ(w_->HDClose()->toolTip(), "close window");
  EXPECT_EQ(w_->focusWidget(), w_->HD());  // the choice comes next

  // The stick's 2 GiB is shown as "2.GB", and its 400000000 free bytes / 1048576 = 381.469… MiB
  // are shown as "381.47MB"; the warning is sent once.
  pick("/media/stick");
  EXPECT_EQ(w_->totalSizeLabel()->text(), "2.GB");
  EXPECT_EQ(w_->freeSpaceLabel()->text(), "381.47MB");
  EXPECT_EQ(messages_, QStringList({CacheSpaceText::lowSpaceWarning()}));
  EXPECT_TRUE(w_->lowSpaceNote()->isVisible());
  // Looking at another volume does not move the cache.
  EXPECT_EQ(w_->currentHDLabel()->text(), "/");
  EXPECT_EQ(w_->HDlabel()->text(), "/");
  EXPECT_TRUE(asked_.isEmpty());
  EXPECT_TRUE(w_->changeHDButton()->isEnabled());
  // The events are pumped so the window is painted before it is grabbed into an image in the test
  // output folder.
  kelvotest::pump(300);
  QDir().mkpath(KELVO_TEST_OUTPUT);
  EXPECT_TRUE(w_->grab().save(KELVO_TEST_OUTPUT "/movie-cache-manager.png"));

  // Choosing the roomy volume again hides the note and sends no new message.
  pick("/");
  EXPECT_FALSE(w_->lowSpaceNote()->isVisible());
  EXPECT_EQ(messages_.size(), 1);
}

TEST_F(HDEngineTest, MovesTheCacheThroughTheMainWindowAndShowsTheNewPlace) {
  showAndWait();
  pick("/media/stick");
  // Enter from the drive list uses the chosen drive.
  w_->HD()->setFocus();
  // Return in the volume list starts the move, just as the change button does.
  QTest::keyClick(w_->HD(), Qt::Key_Return);
  // The move ends asynchronously, so the test waits until the current label shows the new volume.
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !w_->isBusy() && w_->currentHDLabel()->text() == "/media/stick"; }));
  EXPECT_EQ(asked_, QStringList({"/media/stick"}));
  EXPECT_EQ(w_->HDlabel()->text(), "/media/stick");
  EXPECT_EQ(w_->cacheFolderLabel()->text(), "/media/stick/home/ann/.local/share/zelto/");
  EXPECT_EQ(w_->HD()->currentData().toString(), "/media/stick");
  EXPECT_FALSE(w_->changeHDButton()->isEnabled());

  // Refused (a download runs): the labels keep the old place.
  refuse_ = true;
  pick("/");
  // The refused move leaves the labels on the old volume, and the list goes back to that volume.
  QTest::mouseClick(w_->changeHDButton(), Qt::LeftButton);
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !w_->isBusy(); }));
  EXPECT_EQ(asked_, QStringList({"/media/stick", "/"}));
  EXPECT_EQ(w_->currentHDLabel()->text(), "/media/stick");
  EXPECT_EQ(w_->HD()->currentData().toString(), "/media/stick");

  // Both the close button and Escape hide the window.
  QTest::mouseClick(w_->HDClose(), Qt::LeftButton);
  EXPECT_FALSE(w_->isVisible());
  showAndWait();
  QTest::keyClick(w_.get(), Qt::Key_Escape);
  EXPECT_FALSE(w_->isVisible());
}

// Choosing the slow volume marks the window busy and shows an ellipsis in place of the sizes. A
// later choice that answers first must keep its sizes when the slow answer finally arrives.
TEST_F(HDEngineTest, ASlowVolumeNeitherBlocksNorOverwritesALaterChoice) {
  showAndWait();
  w_->HD()->setCurrentIndex(w_->HD()->findData("/mnt/slow"));
  EXPECT_TRUE(w_->isBusy());
  EXPECT_EQ(w_->totalSizeLabel()->text(), QString::fromUtf8("\u2026"));
  kelvotest::pump(200);  // the window goes on working meanwhile
  w_->HD()->setCurrentIndex(w_->HD()->findData("/media/stick"));
  ASSERT_TRUE(kelvotest::waitUntil([&] { return w_->totalSizeLabel()->text() == "2.GB"; }));
  // The slow query is released only after the stick has been shown, so its late answer is the one
  // that must be ignored.
  fake_->released = true;
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !w_->isBusy(); }));
  kelvotest::pump(100);
  EXPECT_EQ(w_->totalSizeLabel()->text(), "2.GB");
  EXPECT_EQ(w_->freeSpaceLabel()->text(), "381.47MB");
}

// Without a fake, the engine reads the real volumes of this machine; the test is skipped unless
// /dev/shm is its own mounted volume with a size.
TEST(HDEngineSystemTest, ShowsARealSmallVolume) {
  kelvotest::guiApp();
  const QStorageInfo shm("/dev/shm");
  if (!shm.isValid() || shm.rootPath() != "/dev/shm" || shm.bytesTotal() <= 0)
    GTEST_SKIP() << "no memory volume at /dev/shm";
  HDEngine w;
  // The cache folder does not exist, so the engine must resolve it to the volume of /dev/shm
  // without creating it.
  w.mediaPath = [] { return QStringLiteral("/dev/shm/kelvo-cache-test/zelto/"); };
  w.message = [](const QString&) {};
  w.show();
  ASSERT_TRUE(kelvotest::waitUntil([&] { return !w.isBusy() && !w.HDlabel()->text().isEmpty(); }));
  EXPECT_EQ(w.HDlabel()->text(), "/dev/shm");
  EXPECT_EQ(w.totalSizeLabel()->text(), CacheSpaceText::sizeText(shm.bytesTotal()));
  EXPECT_FALSE(w.freeSpaceLabel()->text().isEmpty());
  // The note's visibility must follow the low-space rule applied to the space that this process
  // can actually use.
  EXPECT_EQ(w.lowSpaceNote()->isVisible(), CacheSpaceText::isLow(QStorageInfo("/dev/shm").bytesAvailable()));
  EXPECT_FALSE(QFileInfo::exists("/dev/shm/kelvo-cache-test"));  // looking creates nothing
}
