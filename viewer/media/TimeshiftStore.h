// The timeshift store of a live channel: every received unit in arrival order, the recent ones in
// memory, older ones spilled to one file without a name used as a ring, bounded by a length, a
// size and the free space of its disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "winmsg/ViewerContract.h"

namespace VidarinCore {

class TimeshiftStore {
 public:
  enum class Kind : std::uint8_t { Video, Audio };

  struct Limits {
    double seconds = 1800.0;                   // 30 minutes of stream time
    std::int64_t bytes = 2048LL * 1024 * 1024;  // a 1080p channel at 8 Mbit/s for 30 minutes
    // Kept in memory before spilling: a few seconds of any channel, so play behind live near the
    // live point and the units of a resume never touch the disk.
    std::int64_t memoryBytes = 24LL * 1024 * 1024;
    // The file never takes the free space of its disk down to this: at the mark it stops growing
    // and the oldest part makes room for the newest.
    std::int64_t lowSpaceBytes = winmsg::kLowSpaceMarkBytes;
  };
  // Without a usable file everything stays in memory, but never more than this.
  static constexpr std::int64_t kMemoryOnlyCap = 256LL * 1024 * 1024;
  // Units spill in runs of about this much, one write each: a write per unit would cost more than
  // the copy into the store.
  static constexpr std::int64_t kSpillChunk = 256LL * 1024;

  struct Unit {
    Kind kind = Kind::Video;
    bool key = false;
    std::int64_t stamp = 0;
    double seconds = 0.0;
    std::vector<std::uint8_t> data;
  };

  // `directory` holds the spill file (made on the first spill, without a name, so that nothing of it
  // outlives the process however it ends); empty keeps everything in memory.
  TimeshiftStore(Limits limits, std::string directory);
  // Closes the file, which gives its space back.
  ~TimeshiftStore();
  TimeshiftStore(const TimeshiftStore&) = delete;
  TimeshiftStore& operator=(const TimeshiftStore&) = delete;

  // Copies one unit in; the oldest units go when a limit is passed.
  void append(Kind kind, bool key, std::int64_t stamp, double seconds, const std::uint8_t* data, std::int32_t size);
  // Units are numbered in arrival order; [first(), end()) are stored.
  std::uint64_t first() const { return first_; }
  std::uint64_t end() const { return first_ + units_.size(); }
  bool empty() const { return units_.empty(); }
  // False when the unit is no longer stored or its bytes do not read back as written (corrupt).
  bool read(std::uint64_t serial, Unit& out);
  // The unit's kind and time without its bytes.
  std::optional<Unit> peek(std::uint64_t serial) const;
  // The last key video unit at or before `seconds`; the first one stored when all are later.
  std::optional<std::uint64_t> keyAtOrBefore(double seconds) const;
  // Stream time of the oldest and newest stored units (0 when empty).
  double oldestSeconds() const;
  double newestSeconds() const { return newest_; }
  std::int64_t bytes() const { return memoryBytes_ + fileBytes_; }
  std::int64_t memoryBytes() const { return memoryBytes_; }
  // Drops everything (the file stays for reuse).
  void clear();
  // Closes the file now; the store keeps working in memory.
  void removeFile();
  // Any thread (the viewer ends): the file's space goes back to the disk at once. The store's own
  // thread may be reading or writing it: what it reads from then on is damaged (and skipped), and
  // it writes the file no more.
  void giveBackSpace();

  // The spill file's descriptor; -1 while there is none (tests look at the file through it).
  int fileDescriptor() const { return fd_; }
  bool memoryOnly() const { return memoryOnly_; }
  // True once, the first time the store had to give up its file.
  bool takeFallbackNotice();

  // Deletes named spill files of viewers that ended without removing theirs (killed), as viewers
  // made them before the file had no name, or where the file system cannot make one without.
  static void removeStale(const std::string& directory);
  // The name this process's spill file has in `directory` for the moment between its making and
  // its unlinking, where the file system cannot make it without a name.
  static std::string pathFor(const std::string& directory);

 private:
  struct Entry {
    Kind kind;
    bool key;
    std::int64_t stamp;
    double seconds;
    std::uint32_t size;
    std::uint32_t checksum;
    std::int64_t offset;  // in the file; -1 while in memory
    std::vector<std::uint8_t> data;
  };
  void dropFront();
  void enforceLimits();
  // One run out of memory onto the file; false when none went (the file cannot be used, or the
  // disk has no room for even one unit).
  bool spill();
  bool openFile();
  // Growing the file by `bytes` leaves its disk above the low-space mark.
  bool roomToGrow(std::int64_t bytes) const;
  // The file failed: its space goes back, its units are lost, the store goes on in memory.
  void dropFile(const char* why);
  void closeFile();
  void fallBack(const char* why);

  Limits limits_;
  std::string directory_;
  // Guards the opening and closing of the file against giveBackSpace; the store's own thread uses
  // fd_ without it, as only that thread changes it.
  mutable std::mutex fileLock_;
  int fd_ = -1;
  std::atomic<bool> givenBack_{false};
  std::int64_t fileSize_ = 0;   // how far the file reaches
  std::int64_t ringBytes_ = 0;  // the file's ring: the size bound, or less once the disk had no more room
  bool stoppedGrowing_ = false;
  bool memoryOnly_ = false;
  bool fallbackNoticed_ = false;
  std::deque<Entry> units_;
  std::uint64_t first_ = 0;
  std::size_t spilled_ = 0;  // units_[0, spilled_) are in the file
  std::int64_t memoryBytes_ = 0;
  std::int64_t fileBytes_ = 0;
  std::int64_t writeAt_ = 0;
  double newest_ = 0.0;
  std::vector<std::uint8_t> run_;  // the bytes of one spill run
};

}  // namespace VidarinCore
