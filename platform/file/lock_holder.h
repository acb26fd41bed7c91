// platform/file/lock_holder.h: which live process holds the advisory lock
// (flock) of a file, found in the kernel's table of locks, so that a refusal
// can name the program that still runs instead of only saying "busy".
//
// Invariants:
//  1. Only a lock on this very file (device and inode) is reported.
//  2. Nothing is changed: reading the table takes no lock of its own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

struct LockHolder {
  int pid = 0;
  std::string program;  // the process's short name; empty when unknown
};

// nullopt when nobody holds the lock or the table cannot be read.
std::optional<LockHolder> FindLockHolder(const std::filesystem::path& path);

}  // namespace platform
