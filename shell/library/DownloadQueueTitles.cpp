// The lines of the download queue window.
#include "shell/library/DownloadQueueTitles.h"

void DownloadQueueTitles::append(const QString& title) {
  const int row = rowCount();
  if (insertRows(row, 1)) setData(index(row), title);
}

void DownloadQueueTitles::removeFirst() {
  if (rowCount() > 0) removeRows(0, 1);
}
