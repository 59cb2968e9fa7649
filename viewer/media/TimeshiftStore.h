// The timeshift store of a live channel: every received unit in arrival order, the recent ones in
// memory, older ones spilled to one file used as a ring, bounded by a length and a size.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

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

  // `directory` holds the spill file (created on the first spill); empty keeps everything in memory.
  TimeshiftStore(Limits limits, std::string directory);
  // Closes and deletes the file.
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
  // Deletes the file now (the viewer ends); the store keeps working in memory.
  void removeFile();

  const std::string& filePath() const { return path_; }
  bool memoryOnly() const { return memoryOnly_; }
  // True once, the first time the store had to give up its file.
  bool takeFallbackNotice();

  // A unit of this H.264 access unit (Annex B) holds an IDR picture.
  static bool isKeyUnit(const std::uint8_t* data, std::int32_t size);
  // Deletes spill files of viewers that ended without removing theirs (killed).
  static void removeStale(const std::string& directory);
  // The spill file this process uses in `directory`.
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
  void spill();
  bool openFile();
  void fallBack(const char* why);

  Limits limits_;
  std::string directory_;
  std::string path_;
  int fd_ = -1;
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
