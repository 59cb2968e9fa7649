// A plain guide window: one visible browser, one hidden loading browser that it follows.
#pragma once

#include <QWidget>

#include "shell/session/forms/GuideForm.h"

class QWebEngineView;

class SimpleGuideForm : public QWidget, public GuideForm {
  Q_OBJECT
 public:
  explicit SimpleGuideForm(QWidget* owner);

  QWidget* window() override { return this; }
  void startEngine() override;
  void loadFirstPage(const QString& url) override;
  bool isBusy() const override { return bufferBusy_ || visibleBusy_; }
  bool isLoading() const override { return bufferBusy_; }
  void showGuide() override;
  void hideGuide() override { hide(); }
  bool isGuideVisible() const override { return isVisible(); }
  QString currentLocation() const override;

 private:
  QWebEngineView* epgBrowser_;
  QWebEngineView* bufferView_;
  QWidget* closeButton_;
  bool engineStarted_ = false;
  bool bufferBusy_ = false;
  bool visibleBusy_ = false;
};
