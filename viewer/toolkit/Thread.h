// A suspended thread whose body is a member function of an object (the viewer core's workers).
#pragma once

#include <functional>
#include <memory>

#include "viewer/toolkit/JThread.h"

namespace ZeltoThread {

// What a Thread calls: one bound function.
class ThreadInfo {
 public:
  virtual ~ThreadInfo() = default;
  virtual int run() = 0;
};

// A member function returning an integer together with the object to call it on.
class ThreadDetail : public ThreadInfo {
 public:
  explicit ThreadDetail(std::function<int()> body) : body_(std::move(body)) {}
  int run() override { return body_ ? body_() : 0; }

 private:
  std::function<int()> body_;
};

class Thread : public JThread {
 public:
  template <class T>
  Thread(int (T::*function)(), T* object)
      : Thread(std::function<int()>([function, object] { return (object->*function)(); })) {}
  explicit Thread(std::function<int()> body);
  ~Thread() override;

  // Calls the bound function and drops its result.
  void run() override;

 private:
  std::unique_ptr<ThreadInfo> info_;
};

}  // namespace ZeltoThread
