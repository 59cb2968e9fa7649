// Suspended-start threads on std::thread: the system thread exists from start() on, detached, and
// reports its end through a state it shares with the JThread so the JThread may die first.
#include "viewer/toolkit/JThread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ZeltoThread {

struct JThread::State {
  mutable std::mutex mutex;
  std::condition_variable ended;
  bool started = false;
  bool finished = false;
};

JThread::JThread() : target_(this), state_(std::make_shared<State>()) {}

JThread::JThread(Runnable* target) : target_(target ? target : this), state_(std::make_shared<State>()) {}

JThread::~JThread() = default;

void JThread::start() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->started) return;
    state_->started = true;
  }
  std::thread([target = target_, state = state_] {
    target->run();
    std::lock_guard lock(state->mutex);
    state->finished = true;
    state->ended.notify_all();
  }).detach();
}

void JThread::join() {
  std::unique_lock lock(state_->mutex);
  if (!state_->started) return;
  state_->ended.wait(lock, [this] { return state_->finished; });
}

bool JThread::started() const {
  std::lock_guard lock(state_->mutex);
  return state_->started;
}

bool JThread::finished() const {
  std::lock_guard lock(state_->mutex);
  return state_->finished;
}

}  // namespace ZeltoThread
