// Changing the live channel from the picture area: previous, next and a typed channel number.
#include "shell/guide/ChannelZapper.h"

#include <QTimer>

namespace {

class QtTimer : public ChannelZapper::Timer {
 public:
  QtTimer() {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (fired_) fired_();
    });
  }
  void start(int ms, std::function<void()> fired) override {
    fired_ = std::move(fired);
    timer_.start(ms);
  }
  void stop() override { timer_.stop(); }

 private:
  QTimer timer_;
  std::function<void()> fired_;
};

}  // namespace

ChannelZapper::ChannelZapper(Hooks hooks, std::unique_ptr<Timer> timer, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), timer_(timer ? std::move(timer) : std::make_unique<QtTimer>()) {}

ChannelZapper::~ChannelZapper() = default;

void ChannelZapper::setChannels(const ChannelList& channels) {
  if (!channels.isEmpty()) channels_ = channels;
}

bool ChannelZapper::step(int step) {
  if (!hooks_.liveChannelPlaying()) return false;
  // A number half typed is dropped: the subscriber moved on.
  if (typing()) clearTyped();
  const auto next = channels_.stepFrom(hooks_.current(), step);
  if (!next) return false;
  hooks_.tune(next->item);
  emit tuned(next->number);
  return true;
}

bool ChannelZapper::digit(int value) {
  if (value < 0 || value > 9 || !hooks_.liveChannelPlaying()) return false;
  typed_ = typed_ * 10 + value;
  ++digits_;
  hooks_.showDigits(typed_, digits_);
  if (digits_ >= kMaxDigits) {
    commit();
    return true;
  }
  timer_->start(kDigitPauseMs, [this] { commit(); });
  return true;
}

bool ChannelZapper::enter() {
  if (!typing()) return false;
  commit();
  return true;
}

void ChannelZapper::clearTyped() {
  timer_->stop();
  typed_ = 0;
  digits_ = 0;
  hooks_.showDigits(0, 0);
}

void ChannelZapper::commit() {
  const int number = typed_;
  clearTyped();
  // The channel may have stopped while the number was typed; then nothing is tuned.
  if (!hooks_.liveChannelPlaying()) return;
  const auto channel = channels_.byNumber(number);
  // An unknown number, or the channel already on, leaves what plays alone.
  if (!channel || ChannelList::sameChannel(channel->item, hooks_.current())) return;
  hooks_.tune(channel->item);
  emit tuned(channel->number);
}
