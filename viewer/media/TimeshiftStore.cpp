// The timeshift store: units in memory, spilled to a ring file, dropped oldest first.
#include "viewer/media/TimeshiftStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/crc.h>
}

#include "viewer/media/LogFile.h"

namespace VidarinCore {

namespace {

constexpr const char* kFilePrefix = "timeshift-";
constexpr const char* kFileSuffix = ".store";

std::uint32_t checksumOf(const std::uint8_t* data, std::size_t size) {
  return av_crc(av_crc_get_table(AV_CRC_32_IEEE_LE), 0, data, size);
}

bool makeDirectories(const std::string& path) {
  std::string partial;
  std::size_t at = 0;
  while (at != std::string::npos) {
    at = path.find('/', at + 1);
    partial = path.substr(0, at);
    if (partial.empty()) continue;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TimeshiftStore::TimeshiftStore(Limits limits, std::string directory)
    : limits_(limits), directory_(std::move(directory)) {
  if (limits_.bytes < 1) limits_.bytes = 1;
  if (limits_.memoryBytes > limits_.bytes) limits_.memoryBytes = limits_.bytes;
  ringBytes_ = limits_.bytes;
  memoryOnly_ = directory_.empty();
}

TimeshiftStore::~TimeshiftStore() { removeFile(); }

void TimeshiftStore::closeFile() {
  std::lock_guard<std::mutex> g(fileLock_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TimeshiftStore::removeFile() {
  closeFile();
  // What was on the file is gone with it.
  while (spilled_ > 0) dropFront();
  if (!directory_.empty()) memoryOnly_ = true;
}

void TimeshiftStore::giveBackSpace() {
  std::lock_guard<std::mutex> g(fileLock_);
  givenBack_ = true;
  if (fd_ >= 0 && ::ftruncate(fd_, 0) != 0) logLine("timeshift: the store file could not be emptied");
}

void TimeshiftStore::dropFile(const char* why) {
  // Cut before closing: the space goes back even while another descriptor of it were open.
  {
    std::lock_guard<std::mutex> g(fileLock_);
    if (fd_ >= 0) {
      if (::ftruncate(fd_, 0) != 0) logLine("timeshift: the store file could not be emptied");
      ::close(fd_);
    }
    fd_ = -1;
  }
  while (spilled_ > 0) dropFront();
  fileSize_ = 0;
  writeAt_ = 0;
  fallBack(why);
}

bool TimeshiftStore::takeFallbackNotice() {
  if (!memoryOnly_ || directory_.empty() || fallbackNoticed_) return false;
  fallbackNoticed_ = true;
  return true;
}

void TimeshiftStore::removeStale(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  const std::size_t prefix = std::strlen(kFilePrefix);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, prefix, kFilePrefix) != 0) continue;
    const std::size_t dot = name.find(kFileSuffix, prefix);
    if (dot == std::string::npos || dot + std::strlen(kFileSuffix) != name.size() || dot == prefix) continue;
    const std::string digits = name.substr(prefix, dot - prefix);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid == ::getpid()) continue;
    if (::kill(pid, 0) == -1 && errno == ESRCH) ::unlink((directory + "/" + name).c_str());
  }
  ::closedir(dir);
}

std::string TimeshiftStore::pathFor(const std::string& directory) {
  return directory + "/" + kFilePrefix + std::to_string(::getpid()) + kFileSuffix;
}

bool TimeshiftStore::openFile() {
  if (fd_ >= 0) return true;
  if (!makeDirectories(directory_)) return false;
  removeStale(directory_);
  // Without a name from the start, where the file system can: nothing to remove at any end.
  int fd = ::open(directory_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    const std::string path = pathFor(directory_);
    ::unlink(path.c_str());  // a file of an earlier process with our number
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::unlink(path.c_str());
  }
  if (fd < 0) return false;
  std::lock_guard<std::mutex> g(fileLock_);
  fd_ = fd;
  fileSize_ = 0;
  writeAt_ = 0;
  return true;
}

bool TimeshiftStore::roomToGrow(std::int64_t bytes) const {
  struct statvfs s {};
  if (::fstatvfs(fd_, &s) != 0) return true;  // unknown: the write itself will tell
  const std::int64_t free = std::int64_t(s.f_bavail) * std::int64_t(s.f_frsize);
  return free - bytes > limits_.lowSpaceBytes;
}

void TimeshiftStore::fallBack(const char* why) {
  if (memoryOnly_) return;
  memoryOnly_ = true;
  std::string line = "timeshift: the store file cannot be used (";
  line += why;
  line += "); keeping the store in memory only";
  logLine(line.c_str());
}

void TimeshiftStore::append(Kind kind, bool key, std::int64_t stamp, double seconds, const std::uint8_t* data,
                            std::int32_t size) {
  if (size < 0) return;
  Entry e{kind, key, stamp, seconds, static_cast<std::uint32_t>(size), 0, -1, {}};
  if (size > 0 && data) e.data.assign(data, data + size);
  memoryBytes_ += size;
  units_.push_back(std::move(e));
  if (seconds > newest_) newest_ = seconds;
  enforceLimits();
  while (!memoryOnly_ && memoryBytes_ > limits_.memoryBytes && spilled_ < units_.size()) {
    if (spill()) continue;
    // No room on the disk for even one unit: the store keeps to its memory part.
    if (!memoryOnly_) {
      while (!units_.empty() && memoryBytes_ > limits_.memoryBytes) dropFront();
    }
    break;
  }
  if (memoryOnly_) {
    const std::int64_t cap = std::min(limits_.bytes, kMemoryOnlyCap);
    while (!units_.empty() && memoryBytes_ > cap) dropFront();
  }
}

bool TimeshiftStore::spill() {
  if (givenBack_) {
    dropFile("the viewer ends");
    return false;
  }
  if (!openFile()) {
    fallBack(directory_.empty() ? "no folder" : std::strerror(errno));
    return false;
  }
  // Units go out in runs of about kSpillChunk bytes, one write each, and never across the end of
  // the ring: the first unit that would cross it starts the next run at the file's beginning.
  const std::int64_t target = std::max<std::int64_t>(0, limits_.memoryBytes - kSpillChunk);
  const std::int64_t firstSize = units_[spilled_].size;
  if (firstSize > ringBytes_) return false;
  if (writeAt_ + firstSize > ringBytes_) writeAt_ = 0;
  const std::uint64_t from = first_ + spilled_;
  std::uint64_t to = from;
  std::int64_t runBytes = 0;
  std::int64_t left = memoryBytes_;
  while (to < end() && left > target) {
    const std::uint32_t size = units_[to - first_].size;
    if (to != from && writeAt_ + runBytes + std::int64_t(size) > ringBytes_) break;
    runBytes += size;
    left -= size;
    ++to;
  }
  if (writeAt_ + runBytes > fileSize_ && !roomToGrow(writeAt_ + runBytes - fileSize_)) {
    if (fileSize_ == 0) {
      // Already at the mark: the disk cannot take the store at all, and it stays in memory as for
      // a folder that cannot be written (said once), rather than shrink to its memory part unsaid.
      dropFile("the disk is at the low-space mark");
      return false;
    }
    // The disk is near the low-space mark: the file stays as large as it is, and its ring turns
    // there, so the newest units take the place of the oldest.
    ringBytes_ = fileSize_;
    if (!stoppedGrowing_) {
      stoppedGrowing_ = true;
      logLine(("timeshift: the disk is nearly full; the store file stops growing at " +
               std::to_string(fileSize_ / (1024 * 1024)) + " MiB")
                  .c_str());
    }
    return spill();
  }
  // The oldest units on the file give their place to this run.
  while (spilled_ > 0) {
    const Entry& f = units_.front();
    const bool overlaps = f.offset < writeAt_ + runBytes && f.offset + std::int64_t(f.size) > writeAt_;
    if (!overlaps) break;
    dropFront();
  }
  run_.clear();
  run_.reserve(std::size_t(runBytes));
  for (std::uint64_t n = from; n < to; ++n) {
    Entry& e = units_[n - first_];
    e.checksum = checksumOf(e.data.data(), e.size);
    run_.insert(run_.end(), e.data.begin(), e.data.end());
  }
  std::size_t done = 0;
  while (done < run_.size()) {
    const ssize_t n = ::pwrite(fd_, run_.data() + done, run_.size() - done, writeAt_ + std::int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The units of this run are still in memory; what the file held is lost with it.
      dropFile(n < 0 ? std::strerror(errno) : "disk full");
      return false;
    }
    done += std::size_t(n);
  }
  for (std::uint64_t n = from; n < to; ++n) {
    Entry& e = units_[n - first_];
    e.offset = writeAt_;
    writeAt_ += e.size;
    memoryBytes_ -= e.size;
    fileBytes_ += e.size;
    std::vector<std::uint8_t>().swap(e.data);
    ++spilled_;
  }
  fileSize_ = std::max(fileSize_, writeAt_);
  return true;
}

void TimeshiftStore::dropFront() {
  Entry& f = units_.front();
  if (f.offset >= 0) {
    fileBytes_ -= f.size;
  } else {
    memoryBytes_ -= f.size;
  }
  if (spilled_ > 0) --spilled_;
  units_.pop_front();
  ++first_;
}

void TimeshiftStore::enforceLimits() {
  while (!units_.empty() && (bytes() > limits_.bytes || newest_ - units_.front().seconds > limits_.seconds)) dropFront();
}

void TimeshiftStore::clear() {
  while (!units_.empty()) dropFront();
  writeAt_ = 0;
  newest_ = 0.0;
}

std::optional<TimeshiftStore::Unit> TimeshiftStore::peek(std::uint64_t serial) const {
  if (serial < first_ || serial >= end()) return std::nullopt;
  const Entry& e = units_[serial - first_];
  Unit u;
  u.kind = e.kind;
  u.key = e.key;
  u.stamp = e.stamp;
  u.seconds = e.seconds;
  return u;
}

bool TimeshiftStore::read(std::uint64_t serial, Unit& out) {
  if (serial < first_ || serial >= end()) return false;
  const Entry& e = units_[serial - first_];
  out.kind = e.kind;
  out.key = e.key;
  out.stamp = e.stamp;
  out.seconds = e.seconds;
  if (e.offset < 0) {
    out.data = e.data;
    return true;
  }
  out.data.resize(e.size);
  std::size_t done = 0;
  while (done < e.size) {
    const ssize_t n = ::pread(fd_, out.data.data() + done, e.size - done, e.offset + std::int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  if (done != e.size || checksumOf(out.data.data(), e.size) != e.checksum) {
    logLine("timeshift: a stored unit reads back damaged; skipped");
    out.data.clear();
    return false;
  }
  return true;
}

std::optional<std::uint64_t> TimeshiftStore::keyAtOrBefore(double seconds) const {
  std::optional<std::uint64_t> earliest;
  for (std::size_t i = units_.size(); i-- > 0;) {
    const Entry& e = units_[i];
    if (e.kind != Kind::Video || !e.key) continue;
    if (e.seconds <= seconds) return first_ + i;
    earliest = first_ + i;
  }
  return earliest;
}

double TimeshiftStore::oldestSeconds() const { return units_.empty() ? 0.0 : units_.front().seconds; }

}  // namespace VidarinCore
