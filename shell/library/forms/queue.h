// The download queue window: the titles waiting behind the running download, and removing one.
#pragma once

#include <QDialog>

#include <functional>

class QAbstractItemModel;
class QLabel;
class QListView;
class QPushButton;

class queue : public QDialog {
  Q_OBJECT
 public:
  explicit queue(QAbstractItemModel* titles = nullptr, QWidget* parent = nullptr);

  // The lines to show (column 0, one title a line, in queue order); the window follows its changes.
  void setModel(QAbstractItemModel* titles);

  // Takes a waiting title out of the queue; the default only removes the line.
  std::function<void(int row, const QString& title)> removeQueuedTitle;
  // Removes the selected line, if any.
  void removeSelected();

  QListView* movieNameList() const { return list_; }
  QPushButton* closeButton() const { return close_; }
  QPushButton* removeButton() const { return remove_; }
  QLabel* emptyNote() const { return empty_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void updateState();

  QAbstractItemModel* model_ = nullptr;
  QListView* list_;
  QLabel* empty_;
  QPushButton *remove_, *close_;
  bool placed_ = false;
};
