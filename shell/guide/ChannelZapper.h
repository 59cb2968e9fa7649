// Changing the live channel from the picture area: the previous and next channel of the guide, and
// a channel number typed digit by digit, shown on the picture while it is typed and tuned on Enter
// or after a short pause.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "shell/guide/ChannelList.h"

class ChannelZapper : public QObject {
  Q_OBJECT
 public:
  // A typed number is taken this long after its last digit.
  static constexpr int kDigitPauseMs = 1500;
  // No guide numbers its channels beyond four digits; the fourth one tunes at once.
  static constexpr int kMaxDigits = 4;

  // The pause after the last digit; tests fire it by hand.
  class Timer {
   public:
    virtual ~Timer() = default;
    virtual void start(int ms, std::function<void()> fired) = 0;
    virtual void stop() = 0;
  };

  struct Hooks {
    // A live channel plays now: only then do the keys change channels.
    std::function<bool()> liveChannelPlaying;
    // The item that plays (the guide's current selection).
    std::function<MediaInfo()> current;
    // Plays the item the way a click on it in the guide does.
    std::function<void(const MediaInfo&)> tune;
    // The number typed so far and how many digits it has; 0 digits takes it off the picture.
    std::function<void(int number, int digits)> showDigits;
  };

  explicit ChannelZapper(Hooks hooks, std::unique_ptr<Timer> timer = nullptr, QObject* parent = nullptr);
  ~ChannelZapper() override;

  // The channels of the guide page loaded last. A page without any (films, downloads) keeps the
  // channels known, so zapping goes on while the subscriber browses the other pages.
  void setChannels(const ChannelList& channels);
  const ChannelList& channels() const { return channels_; }
  // A step would tune another channel: a live channel plays and the guide has more than one.
  bool canStep() const { return hooks_.liveChannelPlaying() && channels_.size() > 1; }

  // The next (step 1) or previous (step -1) channel; true when a channel was tuned.
  bool step(int step);
  // One typed digit; true when it was taken.
  bool digit(int value);
  // Takes the number typed so far; true when one was being typed.
  bool enter();
  bool typing() const { return digits_ > 0; }

 signals:
  void tuned(int number);

 private:
  void commit();
  void clearTyped();

  Hooks hooks_;
  std::unique_ptr<Timer> timer_;
  ChannelList channels_;
  int typed_ = 0;
  int digits_ = 0;
};
