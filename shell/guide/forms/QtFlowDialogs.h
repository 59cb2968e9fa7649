// The play flow's rental and resume questions as the guide's fading dialogs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "shell/guide/forms/billing_window.h"
#include "shell/guide/forms/continue_window.h"
#include "shell/model/FlowDialogs.h"

class QtFlowDialogs : public QObject, public FlowDialogs {
  Q_OBJECT
 public:
  // The dialogs float over owner (the main window).
  explicit QtFlowDialogs(QWidget* owner, QObject* parent = nullptr);

  // Every call answers exactly once: by its buttons, Esc, a close or a newer question of the same kind
  // (which cancels the older one, so two runs of the flow can never both take one OK).
  void askRental(const RentalQuestion& q, std::function<void(bool ok)> answered) override;
  void askResume(const QString& text, std::function<void(bool yes)> answered) override;

  // While the rental question waits the shell neither exits nor hides it behind the mouse logic.
  bool rentalOpen() const { return rental_ && rental_->isVisible() && !rental_->isAnswered(); }
  billing_window* rentalDialog() const { return rental_; }
  continue_window* resumeDialog() const { return resume_; }

 private:
  void bind(GuideDialog* dialog, std::function<void(bool)> answered);

  QPointer<QWidget> owner_;
  QPointer<billing_window> rental_;
  QPointer<continue_window> resume_;
};
