// The screenshot tour: the player signed in to demo headends on loopback, walked through sign-in,
// the guide, live channels, a free title with pause and trick play, a rental, advertisements, a
// bitrate switch, a download, local playback, the media library and the movie cache, with a
// screenshot of the whole screen and a line for each step and the figures measured on the way.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

#include "tour/DemoAccount.h"
#include "tour/TourReport.h"

class DemoPlayer;
namespace kelvotest {
class DemoHeadend;
}

class Tour {
 public:
  // Screenshots go to outDir/screenshots, the page to outDir/index.html.
  Tour(QString outDir, DemoAccount account);
  ~Tour();

  // Runs every step it can; false when no player could be signed in at all.
  bool run();
  const TourReport& report() const { return report_; }
  QString pagePath() const;

 private:
  // The steps, in the order of the page.
  bool signIn(DemoPlayer& p);
  void liveChannel(DemoPlayer& p);
  void channelUp(DemoPlayer& p);
  void freeTitle(DemoPlayer& p);
  void rental(DemoPlayer& p);
  void preRoll(DemoPlayer& p);
  void intervalAdvertisement(DemoPlayer& p);
  void bitrateSwitch(DemoPlayer& p);
  void download(DemoPlayer& p);
  void localPlayback(DemoPlayer& p);
  void mediaLibrary(DemoPlayer& p);
  void cacheManager(DemoPlayer& p);

  // A screenshot of the whole X screen (the viewer draws into a window of the shell from another
  // process, so only the screen holds both); returns its path relative to the page.
  QString shoot(const QString& name);
  void shown(const QString& title, const QString& line, const QString& shotName);
  void notShown(const QString& title, const QString& line, const QString& why);
  void figureMs(const QString& name, qint64 ms, const QString& note);

  // Sampled points of the middle of the picture area as the screen shows it now.
  static QVector<QRgb> pictureArea(DemoPlayer& p);
  // Milliseconds from since until the picture area shows a stream's picture, unlike what it showed
  // before (empty: anything), with the guide gone; -1 after the deadline.
  qint64 untilPicture(DemoPlayer& p, const QElapsedTimer& since, const QVector<QRgb>& before, int timeoutMs = 30000);
  // Ends what plays (stream or local file) and brings the guide back on a blank picture area.
  void rest(DemoPlayer& p);

  QString outDir_;
  DemoAccount account_;
  TourReport report_;
  kelvotest::DemoHeadend* headend_ = nullptr;  // the one the current player signed in to
  int shots_ = 0;
};
