// The body of a thread: anything with a run operation.
#pragma once

namespace ZeltoThread {

class Runnable {
 public:
  virtual ~Runnable() = default;
  virtual void run() = 0;
};

}  // namespace ZeltoThread
