// The guide form's item panel: the state text, the selected title and the per-item buttons, and the
// running download's title and percentage. Cores set it; the guide form draws it.
#pragma once

#include <QObject>
#include <QString>

class GuidePanelModel : public QObject {
  Q_OBJECT
 public:
  enum class Button { Play, Download, Delete, StopDownload, Preview, AddToPlaylist, ViewQueue };
  Q_ENUM(Button)
  static constexpr int kButtons = 7;

  bool isVisible(Button b) const { return buttons_[int(b)]; }
  void setVisible(Button b, bool v) {
    if (buttons_[int(b)] == v) return;
    buttons_[int(b)] = v;
    emit changed();
  }

  // second_line_status: "Video On Demand", "Download", "Downloading", "Now Playing" or empty.
  QString status() const { return status_; }
  bool statusVisible() const { return statusVisible_; }
  void setStatus(const QString& v) { set(status_, v); }
  void setStatusVisible(bool v) { set(statusVisible_, v); }
  // SelectedNameLabel.
  QString selectedName() const { return selectedName_; }
  bool selectedNameVisible() const { return selectedNameVisible_; }
  void setSelectedName(const QString& v) { set(selectedName_, v); }
  void setSelectedNameVisible(bool v) { set(selectedNameVisible_, v); }
  // currentDLLabel and percentLabel.
  QString downloadTitle() const { return downloadTitle_; }
  void setDownloadTitle(const QString& v) { set(downloadTitle_, v); }
  QString percentText() const { return percentText_; }
  void setPercentText(const QString& v) { set(percentText_, v); }
  // The running download's bar (0 to 100, below 0 none) and its figures (share, size, rate, time left).
  int progress() const { return progress_; }
  void setProgress(int v) { set(progress_, v); }
  QString progressDetail() const { return progressDetail_; }
  void setProgressDetail(const QString& v) { set(progressDetail_, v); }
  // A short text while a request of the guide runs (empty when none).
  QString busyText() const { return busyText_; }
  void setBusyText(const QString& v) { set(busyText_, v); }

 signals:
  void changed();

 private:
  template <typename T>
  void set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    emit changed();
  }

  bool buttons_[kButtons] = {};
  QString status_;
  bool statusVisible_ = true;
  QString selectedName_;
  bool selectedNameVisible_ = false;
  QString downloadTitle_;
  QString percentText_;
  int progress_ = -1;
  QString progressDetail_;
  QString busyText_;
};
