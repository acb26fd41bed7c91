// lined/wait_set.h: the descriptors of one turn of the driver's loop.
// Each port adds what it waits for and remembers the indices; after the wait
// it reads its own entries back. Rebuilt every turn, so no stale descriptor
// can be polled.
#pragma once

#include <vector>

#include "platform/time/wait.h"

namespace lined {

class WaitSet {
 public:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t Add(int fd, bool read, bool write) {
    if (fd < 0 || (!read && !write)) return kNone;
    entries_.push_back(platform::WaitEntry{.fd = fd, .read = read, .write = write});
    return entries_.size() - 1;
  }
  bool Readable(std::size_t i) const { return i < entries_.size() && (entries_[i].readable || entries_[i].closed); }
  bool Writable(std::size_t i) const { return i < entries_.size() && (entries_[i].writable || entries_[i].closed); }
  void Clear() { entries_.clear(); }
  std::vector<platform::WaitEntry>& Entries() { return entries_; }

 private:
  std::vector<platform::WaitEntry> entries_;
};

}  // namespace lined
