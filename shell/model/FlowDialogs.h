// The play flow's two questions: the rental confirmation and the resume question. Windows
// implement them with their fades; tests answer them.
#pragma once

#include <QString>

#include <functional>

// The rental dialog's four lines, already composed.
struct RentalQuestion {
  QString title;     // videoname
  QString cost;      // vod_confirmation: "Rental Cost: $4.99 (5 points) "
  QString period;    // vod_confirmation1: "Rental Period: 2 Days "
  QString question;  // vod_confirmation2: "Do you want to continue? "
};

class FlowDialogs {
 public:
  virtual ~FlowDialogs() = default;
  // Modeless over the main window; answered(true) for OK, (false) for Cancel.
  virtual void askRental(const RentalQuestion& q, std::function<void(bool ok)> answered) = 0;
  // Modeless over the main window; answered(true) for Yes.
  virtual void askResume(const QString& text, std::function<void(bool yes)> answered) = 0;
};
