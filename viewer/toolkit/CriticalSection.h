// Lock helpers: a re-entrant lock that the same thread may enter again, and a scoped holder of it.
#pragma once

#include <mutex>

namespace ZeltoThread {

// Re-entrant like the locks the viewer was designed around: a thread already inside may enter again.
// Also BasicLockable (lock/unlock), so it works with std::condition_variable_any and std::scoped_lock.
class CriticalSection {
 public:
  void enter() { mutex_.lock(); }
  void leave() { mutex_.unlock(); }
  bool tryEnter() { return mutex_.try_lock(); }
  void lock() { enter(); }
  void unlock() { leave(); }

 private:
  std::recursive_mutex mutex_;
};

// Enters the given lock on construction and leaves it on destruction.
class ScopedLock {
 public:
  explicit ScopedLock(CriticalSection& section) : section_(section) { section_.enter(); }
  ~ScopedLock() { section_.leave(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  CriticalSection& section_;
};

}  // namespace ZeltoThread
