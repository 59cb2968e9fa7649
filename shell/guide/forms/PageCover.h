// A plain colour over a browser until its page is on the screen, so a page that (re)appears never
// shows the engine's white surface first.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

class QWebEngineView;

class PageCover : public QWidget {
  Q_OBJECT
 public:
  // `scriptWorld` is where the cover's page scripts run, out of the page's own scripts' sight.
  PageCover(QWebEngineView* browser, quint32 scriptWorld, const QColor& colour, QWidget* parent);

  // Covers the browser until its page has loaded and is drawn; the caller raises what lies above.
  void coverUntilDrawn();
  void uncover();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void check();
  bool browserDrawsThePage() const;

  QWebEngineView* browser_;
  quint32 world_;
  QTimer poll_;
  QElapsedTimer shown_;
  QElapsedTimer framesSeen_;  // since the page began its second frame
  bool loading_ = false;       // a page is on its way: what the browser shows is not it yet
};
