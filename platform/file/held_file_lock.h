// platform/file/held_file_lock.h: a lock file that is known to be held by a
// live process, not merely present: the file carries an advisory exclusive
// lock (flock) for as long as its HeldFileLock lives.
//
// Invariants:
//  1. While a HeldFileLock exists, no other HeldFileLock for the same file
//     can be taken, in this process or any other.
//  2. The lock goes with the process: a process killed at any moment leaves
//     the file behind but never a held lock, so a later Take tells a dead
//     holder's file (`existed` true) from a live holder (refused).
//  3. Nothing here removes the file on its own; its owner says when.
//  4. A file made by CreateLocked carries its lock from the moment its name
//     appears, so nobody ever finds it present and unheld while its creator
//     lives; TakeExisting holds a lock only on the file the name still names.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>

namespace platform {

class HeldFileLock {
 public:
  enum class Outcome { kTaken, kHeldElsewhere, kFailed, kMissing };

  // Opens (creating when missing, read/write permission) and locks without
  // waiting. `existed` says whether the file was there before this call.
  static std::optional<HeldFileLock> Take(const std::filesystem::path& path, Outcome& outcome,
                                          bool& existed);

  // Creates the file exclusively, already locked: kHeldElsewhere when the
  // name exists (held or left behind), kFailed when it cannot be made.
  static std::optional<HeldFileLock> CreateLocked(const std::filesystem::path& path, Outcome& outcome);

  // Locks a file that is there already, without creating it: kMissing when
  // there is none, kHeldElsewhere while a live process holds it.
  static std::optional<HeldFileLock> TakeExisting(const std::filesystem::path& path, Outcome& outcome);

  HeldFileLock(const HeldFileLock&) = delete;
  HeldFileLock& operator=(const HeldFileLock&) = delete;
  HeldFileLock(HeldFileLock&& other) noexcept
      : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}
  HeldFileLock& operator=(HeldFileLock&&) = delete;
  ~HeldFileLock();

  // Removes the file while still holding its lock, then lets the lock go:
  // no other process can have taken it in between.
  bool RemoveAndRelease();

 private:
  HeldFileLock(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace platform
