// The guide form as the playback cores see it: shown, hidden and asked whether it shows.
#pragma once

class GuideView {
 public:
  virtual ~GuideView() = default;
  // Gives the main window the focus and brings the guide to the front.
  virtual void showGuide() = 0;
  virtual void hideGuide() = 0;
  virtual bool isGuideVisible() const = 0;
  // The provider has charged the account: the page's balance (and the figures the next rental is
  // checked against) are out of date until the page is loaded again.
  virtual void accountCharged() {}
};
