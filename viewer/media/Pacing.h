// Display pacing: how long the display thread waits after a picture, at normal speed (following
// the master clock) and in trick play (by wall time).
#pragma once

namespace VidarinCore {

struct PaceDecision {
  bool wait = true;    // false: the picture is late, show the next one at once
  double delay = 0.0;  // seconds
};

// Stream time between the picture just shown and the one before it; the first picture's interval
// counts as 0 (a first picture at 0.0 s included).
class PictureInterval {
 public:
  double next(double pictureTime) {
    const double d = hasLast_ ? pictureTime - last_ : 0.0;
    last_ = pictureTime;
    hasLast_ = true;
    return d;
  }

 private:
  double last_ = 0.0;
  bool hasLast_ = false;
};

// Stretches or shrinks the interval to the next picture so that pictures follow the clock.
PaceDecision adjustDelay(double delay, double pictureTime, double clock);

// A picture shown this far behind the clock: the display does not wait after it.
bool isLate(double pictureTime, double clock);

// Trick play shows a picture about every 0.4 s of wall time, whatever the stream's timestamps.
double trickPlayDelay(double nowSeconds, double lastWallSeconds);

// Milliseconds actually slept for a delay: only 65 % of it, because presenting takes time of its
// own and the clock adjustment corrects the rest; 5 s or more (a jump in timestamps) or a
// negative delay gives no sleep.
int sleepMillis(double delay);

}  // namespace VidarinCore
