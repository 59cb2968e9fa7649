// Thread: a JThread that is its own target and runs its bound function.
#include "viewer/toolkit/Thread.h"

namespace ZeltoThread {

Thread::Thread(std::function<int()> body) : info_(std::make_unique<ThreadDetail>(std::move(body))) {}

Thread::~Thread() = default;

void Thread::run() { info_->run(); }

}  // namespace ZeltoThread
