// The guide's page in the player, driven as a subscriber drives it: its tabs followed, its items
// scrolled into view and clicked with the mouse once they are painted.
#pragma once

#include <QPoint>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class PlayerAssembly;

namespace kelvotest {

class GuidePage {
 public:
  explicit GuidePage(PlayerAssembly& player) : player_(player) {}

  // Runs a script in the guide page's own world and returns its value.
  QVariant inPage(const QString& script);
  // Follows one of the guide's tabs ("channels.html", "catalogue.html", "downloads.html").
  bool openPage(const QString& page);
  // The page has drawn two frames since it was asked: only a page on the screen takes the
  // pointer's clicks (a subscriber never clicks a page before seeing it).
  bool waitPainted();
  // Where the item of that media id sits on the screen, scrolled into view and painted; nullopt
  // when the page has no such item.
  std::optional<QPoint> itemOnScreen(const QString& mediaId);
  // Clicks the item of that media id with the mouse; true once the guide has read the item's
  // fields (its selection logic has run). atClick runs once the item is in view, just before the
  // button goes down (where a measurement of the click starts).
  bool click(const QString& mediaId, const std::function<void()>& atClick = {});

 private:
  PlayerAssembly& player_;
};

}  // namespace kelvotest
