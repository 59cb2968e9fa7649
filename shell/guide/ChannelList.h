// The live channels of the guide page in page order, with the numbers a subscriber tunes them by.
#pragma once

#include <QList>

#include <optional>

#include "shell/library/MediaInfo.h"

class ChannelList {
 public:
  struct Channel {
    // The item's own channel number ("c_cid") when it is a whole number above 0, otherwise the
    // channel's 1-based place in the list.
    int number = 0;
    MediaInfo item;
  };

  ChannelList() = default;
  // Keeps the page's "clip_control" items that are channels (stream type "iptv"), in page order.
  static ChannelList fromItems(const QList<MediaInfo>& items);

  bool isEmpty() const { return channels_.isEmpty(); }
  qsizetype size() const { return channels_.size(); }
  const QList<Channel>& channels() const { return channels_; }

  // The place of the channel that is this item, or -1.
  qsizetype indexOf(const MediaInfo& item) const;
  // The channel step places away from the item (1 the next, -1 the previous), wrapping at the ends.
  // An item not in the list counts as standing just before the first channel (step 1 gives the
  // first, step -1 the last). Nothing when the list is empty.
  std::optional<Channel> stepFrom(const MediaInfo& item, int step) const;
  // The first channel with that number.
  std::optional<Channel> byNumber(int number) const;

  // The same channel as far as tuning goes: the channel id when both have one, else the address.
  static bool sameChannel(const MediaInfo& a, const MediaInfo& b);

 private:
  QList<Channel> channels_;
};
