// The movie cache manager: the volume that holds the cache, its size and free space, the low-space
// warning, and moving the cache to another volume.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>

#include "shell/library/VolumeQuery.h"

class QComboBox;
class QLabel;
class QPushButton;

class HDEngine : public QDialog {
  Q_OBJECT
 public:
  explicit HDEngine(std::shared_ptr<const VolumeQuery> volumes = nullptr, QWidget* parent = nullptr);

  // Hooks to the main window, set by whoever creates the window.
  std::function<QString()> mediaPath = [] { return QString(); };
  // Moves the cache below the volume at volumeRoot; false when it refused (it tells the user why).
  std::function<bool(const QString& volumeRoot)> changeDataPath;
  std::function<void(const QString&)> message;  // default: the shell's fading pop-up

  // Reads the cache's place and the volumes again; done each time the window shows.
  void reload();

  QComboBox* HD() const { return hd_; }
  QLabel* HDlabel() const { return hdLabel_; }
  QLabel* currentHDLabel() const { return currentHDLabel_; }
  QLabel* totalSizeLabel() const { return totalSizeLabel_; }
  QLabel* freeSpaceLabel() const { return freeSpaceLabel_; }
  QLabel* cacheFolderLabel() const { return cacheFolderLabel_; }
  QLabel* lowSpaceNote() const { return lowSpaceNote_; }
  QPushButton* changeHDButton() const { return changeHDButton_; }
  QPushButton* HDClose() const { return hdClose_; }
  // A volume query is still running.
  bool isBusy() const { return pending_ > 0; }

 signals:
  // The labels show the space of the volume picked in the list.
  void spaceShown();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showVolumes(const QList<VolumeInfo>& all, const VolumeInfo& current, const QString& path, quint64 seq);
  void showSpace(const VolumeInfo& volume, quint64 seq);
  void querySelected();
  void changeDrive();
  void updateButton();
  QString selectedRoot() const;
  template <typename Result>
  void offUiThread(std::function<Result()> work, std::function<void(const Result&)> done);

  std::shared_ptr<const VolumeQuery> volumes_;
  QComboBox* hd_;
  QLabel *hdLabel_, *currentHDLabel_, *totalSizeLabel_, *freeSpaceLabel_, *cacheFolderLabel_, *lowSpaceNote_;
  QPushButton *changeHDButton_, *hdClose_;
  // Each query takes the next number; an answer that is not for the latest one is dropped.
  quint64 seq_ = 0;
  int pending_ = 0;
  bool placed_ = false;
};
