// The lines of the download queue window: titles waiting behind the running download, in queue
// order. The guide's queue owns one and edits it; the window shows it and asks for removals.
#pragma once

#include <QStringListModel>

class DownloadQueueTitles : public QStringListModel {
  Q_OBJECT
 public:
  using QStringListModel::QStringListModel;

  QStringList titles() const { return stringList(); }
  void append(const QString& title);
  // Drops the first line (its title has started); nothing when the list is empty.
  void removeFirst();
};
