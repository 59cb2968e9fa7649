// The media library window: the playlist page in a browser, driven by keys and the mouse, handing
// its titles to the local player.
#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

#include "shell/library/MediaLibraryNavigator.h"

class QWebChannel;
class QWebEngineView;
class PlaylistPageBridge;

class mediaLibrary : public QWidget, private PlaylistPage, private PlaylistActions {
  Q_OBJECT
 public:
  static constexpr const char* kSkinFile = "playlistSkin.html";
  // The page lies beside the program.
  static QString defaultSkinPath();

  explicit mediaLibrary(QWidget* mainWindow = nullptr, const QString& skinPath = defaultSkinPath());
  ~mediaLibrary() override;

  // Hooks to the rest of the shell, set by whoever creates the window.
  std::function<void(const QList<MediaInfo>&)> loadThisPlayList = [](const QList<MediaInfo>&) {};
  std::function<void(bool)> setPlayListToRepeat = [](bool) {};
  std::function<void(const QString&)> message;     // default: the shell's fading pop-up
  std::function<void()> showMainWindow;            // default: shows and focuses the owner window
  std::function<QString()> mediaPath = [] { return QString(); };  // the movie cache folder
  // Delete on a recording: its file goes too (there is no other place to remove it from). The hook
  // asks and removes the file, then runs `removed`; unset, Delete only takes the entry out.
  std::function<void(const MediaInfo&, std::function<void()> removed)> deleteRecording;

  void addToPlayList(const MediaInfo& media, bool announce = true) { nav_.addToPlayList(media, announce); }
  // Shows the window with the focus on the page, ready for the keys.
  void showLibrary();

  // The two file helpers this window has always offered: a file of the movie cache (name gets the
  // full path) and a folder with its parents.
  bool FileExists(QString& name) const;
  static bool CreatePath(QString& path);

  MediaLibraryNavigator& navigator() { return nav_; }
  QWebEngineView* PlayListView() const { return view_; }
  bool isPageLoaded() const { return pageLoaded_; }
  // The page reports the pointer from now on.
  bool isBridgeReady() const { return bridgeReady_; }

 signals:
  void pageReady();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // PlaylistPage
  void highlightButton(int button, bool on) override;
  void highlightEntry(int index, bool on) override;
  void insertRow(const QString& cellHtml) override;
  void deleteRow(int index) override;
  void setRepeatText(const QString& text) override;
  // PlaylistActions
  void showMessage(const QString& text) override;
  void playList(const QList<MediaInfo>& titles) override;
  void setPlayListRepeat(bool repeat) override;
  void leaveLibrary() override;

  bool handleKey(int key);
  void deleteCurrent();
  void watchKeys();
  void onLoadFinished(bool ok);
  void showMissingPage();
  void run(const QString& script);

  MediaLibraryNavigator nav_{*this, *this};
  QWebEngineView* view_;
  QWebChannel* channel_;
  PlaylistPageBridge* bridge_;
  QUrl skinUrl_;
  QString skinPath_;
  bool pageLoaded_ = false;
  bool bridgeReady_ = false;
  bool missingShown_ = false;
  bool returning_ = false;  // a load of the page after the browser went elsewhere is under way
};
