// What the main window needs of the guide form: load the first page, wait for it, show and hide it.
#pragma once

#include <QString>

class QWidget;

class GuideForm {
 public:
  virtual ~GuideForm() = default;

  virtual QWidget* window() = 0;
  // The black page in the visible browser, so that the browser engine is running when the first
  // page is asked for. Done by loadFirstPage if not done before.
  virtual void startEngine() = 0;
  // Black page in the visible browser; the hidden loading browser goes to url first.
  virtual void loadFirstPage(const QString& url) = 0;
  // True while the loading browser (and the visible one following it) has not finished.
  virtual bool isBusy() const = 0;
  // True while the loading browser has not finished its page: what the sign-in waits for (the
  // visible browser follows while the guide is still hidden).
  virtual bool isLoading() const = 0;
  // Shows the guide over the main window and brings it to the front.
  virtual void showGuide() = 0;
  virtual void hideGuide() = 0;
  virtual bool isGuideVisible() const = 0;
  virtual QString currentLocation() const = 0;
};
