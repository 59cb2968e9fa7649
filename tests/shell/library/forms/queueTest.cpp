// The download queue window: listing the waiting titles as the queue changes, removing the selected
// one by key and by button, the empty queue, and closing.
#include "shell/library/forms/queue.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "shell/library/DownloadQueueTitles.h"
#include "tests/shell/session/forms/FormsTestSupport.h"

namespace {

QStringList shown(const QListView* list) {
  QStringList out;
  const QAbstractItemModel* m = list->model();
  for (int r = 0; m && r < m->rowCount(); ++r) out << m->index(r, 0).data().toString();
  return out;
}

}  // namespace

TEST(QueueWindowTest, ListsTheWaitingTitlesAndFollowsTheQueue) {
  kelvotest::guiApp();
  DownloadQueueTitles titles;
  titles.append("First Film");
  titles.append(QString::fromUtf8("두 번째 영화"));
  queue w(&titles);
  w.show();
  EXPECT_EQ(w.windowTitle(), "Download Queue");
  EXPECT_EQ(w.closeButton()->toolTip(), "Close window");
  EXPECT_EQ(w.movieNameList()->font().families().value(0), "Lucida Sans Unicode");
  EXPECT_EQ(shown(w.movieNameList()), QStringList({"First Film", QString::fromUtf8("두 번째 영화")}));
  EXPECT_TRUE(w.movieNameList()->isVisible());
  EXPECT_FALSE(w.emptyNote()->isVisible());

  titles.append("Third");
  EXPECT_EQ(shown(w.movieNameList()), QStringList({"First Film", QString::fromUtf8("두 번째 영화"), "Third"}));
  titles.removeFirst();  // the first title started
  EXPECT_EQ(titles.titles(), QStringList({QString::fromUtf8("두 번째 영화"), "Third"}));
  EXPECT_EQ(shown(w.movieNameList()), titles.titles());
  kelvotest::pump(200);
  QDir().mkpath(KELVO_TEST_OUTPUT);
  EXPECT_TRUE(w.grab().save(KELVO_TEST_OUTPUT "/download-queue.png"));

  titles.removeFirst();
  titles.removeFirst();
  titles.removeFirst();  // nothing left: no harm
  EXPECT_FALSE(w.movieNameList()->isVisible());
  EXPECT_TRUE(w.emptyNote()->isVisible());
  EXPECT_FALSE(w.removeButton()->isEnabled());
}

TEST(QueueWindowTest, RemovesTheSelectedTitleByDeleteKeyAndByButton) {
  kelvotest::guiApp();
  DownloadQueueTitles titles;
  for (const char* t : {"One", "Two", "Three", "Four"}) titles.append(t);
  queue w(&titles);
  QList<QPair<int, QString>> asked;
  w.removeQueuedTitle = [&](int row, const QString& title) {
    asked.append({row, title});
    titles.removeRows(row, 1);
  };
  w.show();
  // The first line is selected on opening, with the focus on the list.
  EXPECT_EQ(w.movieNameList()->currentIndex().row(), 0);
  EXPECT_EQ(w.focusWidget(), w.movieNameList());
  EXPECT_TRUE(w.removeButton()->isEnabled());

  w.movieNameList()->setCurrentIndex(titles.index(1));
  QTest::keyClick(w.movieNameList(), Qt::Key_Delete);
  EXPECT_EQ(asked, (QList<QPair<int, QString>>{{1, "Two"}}));
  EXPECT_EQ(titles.titles(), QStringList({"One", "Three", "Four"}));
  // The next line takes the selection: Delete goes on down the list.
  EXPECT_EQ(w.movieNameList()->currentIndex().data().toString(), "Three");
  QTest::keyClick(w.movieNameList(), Qt::Key_Delete);
  EXPECT_EQ(titles.titles(), QStringList({"One", "Four"}));

  w.movieNameList()->setCurrentIndex(titles.index(1));
  QTest::mouseClick(w.removeButton(), Qt::LeftButton);
  EXPECT_EQ(asked.last(), (QPair<int, QString>{1, "Four"}));
  EXPECT_EQ(titles.titles(), QStringList({"One"}));
  EXPECT_EQ(w.movieNameList()->currentIndex().data().toString(), "One");

  // Without a selection nothing is removed.
  w.movieNameList()->clearSelection();
  w.removeSelected();
  EXPECT_EQ(titles.titles(), QStringList({"One"}));
  EXPECT_FALSE(w.removeButton()->isEnabled());
}

TEST(QueueWindowTest, WithoutAHookTheLineAloneGoesAndClosingHides) {
  kelvotest::guiApp();
  DownloadQueueTitles titles;
  titles.append("Only");
  queue w(&titles);
  w.show();
  w.removeSelected();
  EXPECT_TRUE(titles.titles().isEmpty());
  QTest::mouseClick(w.closeButton(), Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  w.show();
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
}
