// Clean-up at scope exit: calls a function on a pointer unless dismissed, and never lets it throw out.
#pragma once

namespace ZeltoToolKit {

class ScopeGuard {
 public:
  using Cleanup = void (*)(void*);
  ScopeGuard(Cleanup cleanup, void* argument) : cleanup_(cleanup), argument_(argument) {}
  ~ScopeGuard() {
    if (dismissed_ || !cleanup_) return;
    try {
      cleanup_(argument_);
    } catch (...) {
      // A destructor must not throw; a failed clean-up has nobody left to tell.
    }
  }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

  void dismiss() { dismissed_ = true; }

 private:
  Cleanup cleanup_;
  void* argument_;
  bool dismissed_ = false;
};

}  // namespace ZeltoToolKit
