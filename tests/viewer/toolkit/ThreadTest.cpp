// Thread classes: nothing runs before start(), join waits for the end, a destroyed JThread does not.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "viewer/toolkit/CriticalSection.h"
#include "viewer/toolkit/JThread.h"
#include "viewer/toolkit/ScopeGuard.h"
#include "viewer/toolkit/Thread.h"

namespace {

using namespace std::chrono_literals;

// A gate the test opens when it wants a thread body to go on.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  // Guarded by m; waitOpen's predicate lets a release that comes before the wait still count and
  // ignores spurious wakeups.
  bool open = false;
  void release() {
    std::lock_guard l(m);
    open = true;
    cv.notify_all();
  }
  // Returns false if the limit passes without a release, so a broken thread fails the test instead
  // of hanging it.
  bool waitOpen(std::chrono::seconds limit = 30s) {
    std::unique_lock l(m);
    return cv.wait_for(l, limit, [this] { return open; });
  }
};

struct Counter : ZeltoThread::Runnable {
  // Atomic because the thread body writes it while the test thread reads it.
  std::atomic<int> runs{0};
  // When set, run() blocks at this gate before counting, so a test can hold the thread mid-run.
  Gate* hold = nullptr;
  void run() override {
    if (hold) hold->waitOpen();
    ++runs;
  }
};

TEST(JThread, RunsTargetOnlyAfterStartAndJoinWaits) {
  Counter target;
  ZeltoThread::JThread thread(&target);
  // Gives a thread wrongly started by the constructor time to run, so runs still being 0 means
  // nothing ran.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(0, target.runs);
  EXPECT_FALSE(thread.started());
  thread.start();
  thread.start();  // a second start changes nothing
  thread.join();
  EXPECT_EQ(1, target.runs);
  EXPECT_TRUE(thread.finished());
}

TEST(JThread, JoinOfNeverStartedThreadReturns) {
  ZeltoThread::JThread thread;
  thread.join();
  EXPECT_FALSE(thread.finished());
}

TEST(JThread, DestroyedWhileRunningDoesNotWaitAndThreadGoesOn) {
  Gate gate;
  Gate done;
  struct Body : ZeltoThread::Runnable {
    Gate* gate;
    Gate* done;
    void run() override {
      gate->waitOpen();
      // Signals from inside the body after the JThread object is gone, proving the thread outlived
      // it; the gates and body live in the enclosing scope, so they outlast the thread.
      done->release();
    }
  } body;
  body.gate = &gate;
  body.done = &done;
  {
    ZeltoThread::JThread thread(&body);
    thread.start();
  }  // would hang here if the destructor waited: the body is still held at the gate
  gate.release();
  EXPECT_TRUE(done.waitOpen());
}

TEST(JThread, SeveralThreadsMayJoinTheSameThread) {
  Gate gate;
  Counter target;
  target.hold = &gate;
  ZeltoThread::JThread thread(&target);
  thread.start();
  // Both this thread and the test thread join while the target is still held at the gate; runs
  // being 1 afterwards shows both joins ended on one run.
  std::thread other([&] { thread.join(); });
  gate.release();
  thread.join();
  other.join();
  EXPECT_EQ(1, target.runs);
}

struct Core {
  int calls = 0;
  int work() { return ++calls; }
};

TEST(Thread, RunsBoundMemberFunction) {
  Core core;
  // Built from a member function and its object; work is not called until start().
  ZeltoThread::Thread thread(&Core::work, &core);
  EXPECT_EQ(0, core.calls);
  thread.start();
  thread.join();
  EXPECT_EQ(1, core.calls);
}

TEST(CriticalSection, SameThreadMayEnterTwiceOthersWait) {
  ZeltoThread::CriticalSection section;
  std::atomic<bool> otherInside{false};
  std::thread other;
  {
    ZeltoThread::ScopedLock outer(section);
    ZeltoThread::ScopedLock inner(section);  // re-entry must not deadlock
    // This thread blocks on the section while the test thread holds it at two levels; it gets in
    // only once both ScopedLocks have left scope.
    other = std::thread([&] {
      ZeltoThread::ScopedLock lock(section);
      otherInside = true;
    });
    // Leaves the other thread time to enter wrongly before checking that it has not.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(otherInside);
  }
  other.join();
  EXPECT_TRUE(otherInside);
}

TEST(ScopeGuard, CleansUpUnlessDismissedAndSwallowsExceptions) {
  int count = 0;
  auto bump = [](void* p) { ++*static_cast<int*>(p); };
  { ZeltoToolKit::ScopeGuard guard(bump, &count); }
  EXPECT_EQ(1, count);
  {
    ZeltoToolKit::ScopeGuard guard(bump, &count);
    guard.dismiss();
  }
  EXPECT_EQ(1, count);
  // The cleanup throws and gets a null argument; the guard's destructor must keep the exception
  // from escaping.
  EXPECT_NO_THROW({ ZeltoToolKit::ScopeGuard guard([](void*) { throw 1; }, nullptr); });
}

}  // namespace
