// tools/settings_file_writer.h: how the setup program replaces store files.
// Invariants:
//  1. Files are replaced only under a SettingsWriteLock: "maint.lck" absent
//     and "KVIX.LCK" held exclusively by this program for the whole write,
//     so neither the board, the tosser nor the maintenance program works on
//     the store meanwhile; the lock goes however the write ends.
//  2. Each file is written whole beside its target ("<name>.new"), synced and
//     renamed over it: a crash leaves the old or the new file, never a mixture.
//  3. A replacement keeps the replaced file's permissions, and its owner and
//     group as far as this program may give them away (a run as root keeps
//     the board's user), so a file the sysop kept from other eyes stays so
//     and the board can still open it. It is owner-only while it is written.
//     A file that did not exist gets the umask's default.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/file/held_file_lock.h"

namespace tools {

class SettingsWriteLock {
 public:
  // Takes the lock for dir; `refusal` says why when it could not.
  explicit SettingsWriteLock(std::filesystem::path dir);
  ~SettingsWriteLock();
  SettingsWriteLock(const SettingsWriteLock&) = delete;
  SettingsWriteLock& operator=(const SettingsWriteLock&) = delete;

  bool Held() const { return held_; }
  const std::string& Refusal() const { return refusal_; }

 private:
  std::optional<platform::HeldFileLock> lock_;
  bool held_ = false;
  std::string refusal_;
};

enum class FileAccess { kShared, kOwnerOnly };

// Replaces target with bytes; kOwnerOnly leaves it readable by its owner
// alone (files that hold secrets), however the old one was. The failure
// text, or nullopt.
[[nodiscard]] std::optional<std::string> ReplaceFileBeside(const std::filesystem::path& target,
                                                           std::span<const std::byte> bytes,
                                                           FileAccess access = FileAccess::kShared);

// The first half of ReplaceFileBeside, for a set of files renamed together:
// writes bytes whole and synced to BesideName(target), with the access
// invariant 3 gives it; nothing is left there on failure. The failure text,
// or nullopt.
[[nodiscard]] std::optional<std::string> WriteFileBeside(const std::filesystem::path& target,
                                                         std::span<const std::byte> bytes,
                                                         FileAccess access = FileAccess::kShared);

// "<target>.new".
std::filesystem::path BesideName(const std::filesystem::path& target);

}  // namespace tools
