// The guide as the playback cores see it, before and after the guide form exists: the form is made
// only after the sign-in, the cores at start-up.
#pragma once

#include <QPointer>

#include "shell/guide/forms/movieGuide.h"
#include "shell/model/GuideView.h"

class GuideViewProxy : public GuideView {
 public:
  void setGuide(movieGuide* guide) { guide_ = guide; }
  movieGuide* guide() const { return guide_; }

  void showGuide() override {
    if (guide_) guide_->showGuide();
  }
  void hideGuide() override {
    if (guide_) guide_->hideGuide();
  }
  bool isGuideVisible() const override { return guide_ && guide_->isGuideVisible(); }
  void accountCharged() override {
    if (guide_) guide_->accountCharged();
  }

 private:
  QPointer<movieGuide> guide_;
};
