// Fixed ring of decoded pictures between the video decoding thread and the display thread.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "viewer/media/Letterbox.h"
#include "viewer/media/MyFrame.h"
#include "viewer/media/PlaneDownscaler.h"

struct SwsContext;

namespace VidarinCore {

// A picture as the decoder hands it out: three planes with their strides.
struct PictureView {
  const std::uint8_t* planes[3] = {nullptr, nullptr, nullptr};
  int linesize[3] = {0, 0, 0};
  int width = 0;
  int height = 0;
  int sarNum = 0;
  int sarDen = 1;
};

class FrameRing {
 public:
  static constexpr int kCapacity = 5;

  FrameRing();
  ~FrameRing();
  FrameRing(const FrameRing&) = delete;
  FrameRing& operator=(const FrameRing&) = delete;

  // Copies the picture into the slot at the write position. Returns false when the ring is full or
  // when the picture's planes would not fit a slot (such a picture is skipped, never cut). With a
  // `fit` smaller than the picture (both sides given), the slot gets the picture scaled down to
  // exactly that size, with square pixels: the copy the ring makes anyway then also does the
  // scaling that showing it would need, and on a smaller picture.
  bool push(const PictureView& picture, double time, Size fit = {});
  // The picture at the read position, which stays in the ring until `advance`; null when empty.
  // The display thread reads it without the lock: the writer never touches a slot not yet advanced.
  // The reader holds one picture at a time: a new peek ends the hold of the one before.
  const MyFrame* peek();
  void advance();
  int count() const;
  bool isEmpty() const { return count() == 0; }
  // No room for another picture (the slot the reader still holds after a reset counts as taken).
  bool isFull() const;
  // Drops every picture. A picture the reader holds keeps its slot until the reader's next peek or
  // advance, and that advance only gives the slot back: it drops none of the pictures pushed since.
  void reset();

  // Waits until a picture can be pushed; false once the ring is closed.
  bool waitForRoom();
  // Waits up to `limit` for a picture to show; false when none came (or the ring is closed).
  bool waitForPicture(std::chrono::milliseconds limit);
  // Waits `span` unless the ring is reset (or closed) meanwhile: the display's pause between two
  // pictures, cut short when a new request makes the rest of it pointless. True when it ran out.
  bool pauseUnlessReset(std::chrono::milliseconds span);
  // Wakes every wait for good: the pipeline is shutting down.
  void close();

  // Bytes a picture needs in a slot, or -1 for nonsense strides or sizes.
  static std::int64_t bytesNeeded(const PictureView& picture);
  // Rows of each chroma plane of a 4:2:0 picture h rows high: the last one covers a single row when
  // h is odd.
  static int chromaRows(int height) { return (height + 1) / 2; }

 private:
  int capacity() const;  // under the lock
  bool scaleInto(MyFrame& slot, const PictureView& picture, Size fit);

  mutable std::mutex lock_;
  int read_ = 0;
  int write_ = 0;
  int count_ = 0;
  int held_ = -1;            // slot of the reader's last peek, until it advances
  bool staleHeld_ = false;   // held_ was dropped by a reset but is still being read
  bool closed_ = false;
  std::uint64_t resets_ = 0;
  std::condition_variable changed_;
  std::array<std::unique_ptr<MyFrame>, kCapacity> frames_;
  SwsContext* scaler_ = nullptr;  // the writer's, for pushes with a fit size
  PlaneDownscaler luma_;          // the writer's too: the common shrinks, quicker than scaler_
  PlaneDownscaler chroma_;
};

}  // namespace VidarinCore
