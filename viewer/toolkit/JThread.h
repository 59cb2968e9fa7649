// A thread created suspended: it runs its target's run() only after start(), and join() waits without limit.
#pragma once

#include <memory>

#include "viewer/toolkit/Runnable.h"

namespace ZeltoThread {

class JThread : public Runnable {
 public:
  // Target is this object itself: a subclass overrides run().
  JThread();
  // Target is another Runnable, which must outlive the thread's run.
  explicit JThread(Runnable* target);
  // Neither waits for nor stops a running thread; the thread goes on by itself.
  ~JThread() override;
  JThread(const JThread&) = delete;
  JThread& operator=(const JThread&) = delete;

  void run() override {}

  // Lets the thread run the target; later calls do nothing.
  void start();
  // Waits for the end of the target's run(). A thread that was never started has nothing to wait
  // for, so join() returns at once instead of blocking for ever.
  void join();
  bool started() const;
  bool finished() const;

 private:
  struct State;
  Runnable* target_;
  std::shared_ptr<State> state_;
};

}  // namespace ZeltoThread
