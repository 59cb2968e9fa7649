// The guide form: the provider's guide page in a browser, a hidden second browser that loads each
// page first, the click forwarder wired to every "clip_control" item after each load, and the item
// panel with the state text and per-item buttons.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include "shell/library/MediaInfo.h"
#include "shell/model/GuidePanelModel.h"
#include "shell/model/GuideView.h"
#include "shell/session/forms/GuideForm.h"

class QWebChannel;
class QWebEngineView;
class clsForward;

class movieGuide : public QWidget, public GuideForm, public GuideView {
  Q_OBJECT
 public:
  static constexpr int kOpacity = 150;  // of 255: the picture shows through the guide
  // The pages' own dark colour: no white shows before a page has painted.
  static QColor pageBackground() { return QColor(0x0a, 0x0f, 0x1c); }

  movieGuide(GuidePanelModel& panel, QWidget* owner);
  ~movieGuide() override;

  // GuideForm.
  QWidget* window() override { return this; }
  void startEngine() override;
  void loadFirstPage(const QString& url) override;
  bool isBusy() const override { return bufferBusy_ || visibleBusy_; }
  bool isLoading() const override { return bufferBusy_; }
  void showGuide() override;
  void hideGuide() override;
  bool isGuideVisible() const override { return isVisible(); }
  QString currentLocation() const override;
  // GuideView: the page shown is loaded again (in the loading browser first, as every page is).
  void accountCharged() override;

  QWebEngineView* epgBrowser() const { return epgBrowser_; }
  // The hidden loading browser while it loads a page; nullptr once the visible one has followed.
  QWebEngineView* bufferView() const { return bufferView_; }
  clsForward* clickForwarder() const { return clickForwarder_; }
  // How many "clip_control" items the last load wired (-1 before the first).
  int wiredItems() const { return wiredItems_; }
  QPushButton* button(GuidePanelModel::Button b) const { return buttons_[int(b)]; }
  QLabel* second_line_status() const { return status_; }
  // The buttons that open the media library, the movie cache manager and the download queue.
  QWidget* libraryBar() const { return libraryBar_; }

 public slots:
  // A click on a wired item: reads the item's fields from the page and reports the record.
  void processEPGControlClick();
  // Loads the first guide page again (through the hidden browser).
  void refresh();

 signals:
  // The record of the clicked item, filled from the page's fields.
  void itemClicked(const MediaInfo& item);
  // A per-item button of the panel.
  void panelButtonClicked(GuidePanelModel::Button button);
  // Every load of the visible browser has been wired (count of items).
  void pageWired(int items);
  // After each wiring: every item of the page read into a record, in page order (the channel list
  // comes from these).
  void pageItemsRead(const QList<MediaInfo>& items);
  // The form closes for good (the player exits): a running download is cancelled. The window
  // manager's close only hides it, as its close button does.
  void closing();
  // The library windows, always offered beside the close button.
  void mediaLibraryRequested();
  void cacheManagerRequested();
  void downloadQueueRequested();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void loadInBuffer(const QString& url);
  void coverUntilDrawn();
  void wirePage();
  void readPageItems();
  void renderPanel();
  void placeOverlays();

  GuidePanelModel& panel_;
  QWebEngineView* epgBrowser_;
  QWebEngineView* bufferView_ = nullptr;
  QWebChannel* channel_;
  clsForward* clickForwarder_;
  QWidget* panelBar_;
  QLabel* status_;
  QLabel* selectedName_;
  QLabel* download_;
  class QProgressBar* downloadBar_;
  QLabel* downloadDetail_;
  static constexpr int kDownloadBarWidth = 220;  // wide enough to read a few percent at a glance
  static constexpr int kDownloadBarHeight = 12;
  QLabel* busy_;
  QPushButton* buttons_[GuidePanelModel::kButtons] = {};
  QPushButton* exit_movieguide_;
  QWidget* libraryBar_;
  class PageCover* cover_ = nullptr;  // the guide's colour over the browser until its page is drawn
  QString firstPage_;
  bool engineStarted_ = false;
  bool bufferBusy_ = false;
  bool visibleBusy_ = false;
  bool following_ = false;  // the visible browser loads what the loading browser loaded
  bool emptyLoading_ = false;  // the visible browser still loads the empty page it starts with
  QUrl pendingFollow_;         // the page to follow once it has
  int wiredItems_ = -1;
};
