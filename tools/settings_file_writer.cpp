// The setup program's write lock and the whole-file replacement of store
// files: a write happens only while KVIX.LCK is ours and no maint.lck is
// present, and a file is written beside, synced and renamed into place, so
// a reader sees the old file or the new one, never half of either.
#include "tools/settings_file_writer.h"

#include <utility>

#include "common/lock_files.h"
#include "platform/file/file.h"
#include "platform/file/file_system.h"

namespace tools {

namespace fs = std::filesystem;

SettingsWriteLock::SettingsWriteLock(fs::path dir) {
  if (platform::Exists(dir / common::kMaintLockFile)) {
    refusal_ = "the maintenance program is working (maint.lck is present); nothing was written";
    return;
  }
  // Held like the board's own, so an unlock never takes it from under a write.
  platform::HeldFileLock::Outcome outcome{};
  std::optional<platform::HeldFileLock> taken =
      platform::HeldFileLock::CreateLocked(dir / common::kProgramLockFile, outcome);
  if (taken) lock_.emplace(std::move(*taken));
  held_ = lock_.has_value();
  if (!held_) {
    refusal_ = "the board or the tosser is running (KVIX.LCK is present); nothing was written";
    return;
  }
  // A maintenance run that started between the first look and the lock has
  // not seen KVIX.LCK yet: look again now that it is there.
  if (platform::Exists(dir / common::kMaintLockFile)) {
    lock_->RemoveAndRelease();
    lock_.reset();
    held_ = false;
    refusal_ = "the maintenance program is working (maint.lck is present); nothing was written";
  }
}

SettingsWriteLock::~SettingsWriteLock() {
  if (lock_) lock_->RemoveAndRelease();
}

fs::path BesideName(const fs::path& target) { return target.string() + ".new"; }

std::optional<std::string> WriteFileBeside(const fs::path& target, std::span<const std::byte> bytes,
                                           FileAccess access) {
  const fs::path fresh = BesideName(target);
  const bool replacing = platform::Exists(target);
  std::optional<platform::File> f = replacing || access == FileAccess::kOwnerOnly
                                        ? platform::File::CreateOwnerOnly(fresh)
                                        : platform::File::Create(fresh);
  if (!f) return "cannot create " + fresh.string();
  const fs::perms allowed =
      access == FileAccess::kOwnerOnly ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::mask;
  const bool written = f->Write(bytes) == bytes.size() && (!replacing || f->TakeAccessOf(target, allowed)) &&
                       f->Sync();
  if (!f->Close() || !written) {
    platform::RemoveFile(fresh);
    return "cannot write " + fresh.string() + "; " + target.string() + " is unchanged";
  }
  return std::nullopt;
}

std::optional<std::string> ReplaceFileBeside(const fs::path& target, std::span<const std::byte> bytes,
                                             FileAccess access) {
  if (auto failed = WriteFileBeside(target, bytes, access)) return failed;
  const fs::path fresh = BesideName(target);
  if (!platform::RenameFile(fresh, target)) {
    platform::RemoveFile(fresh);
    return "cannot replace " + target.string() + "; it is unchanged";
  }
  platform::SyncDirectory(target.parent_path());
  return std::nullopt;
}

}  // namespace tools
