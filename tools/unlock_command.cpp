// tools/unlock_command.cpp: each lock file is taken with its lock before it
// is removed, so a program starting at the same moment either holds it
// first (and the unlock refuses) or finds the name free.
#include "tools/unlock_command.h"

#include <optional>

#include "common/lock_files.h"
#include "platform/file/file_system.h"
#include "platform/file/held_file_lock.h"
#include "platform/file/lock_holder.h"
#include "tools/maint_staging.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using Outcome = platform::HeldFileLock::Outcome;

// Names the lock's holder for the refusal, as far as it can be found out: "toss (pid 412)", "pid
// 412" when the program's name is empty, or "a running program" when no holder is found, as when
// it has let go since the lock was tried.
std::string Holder(const fs::path& lock) {
  const std::optional<platform::LockHolder> holder = platform::FindLockHolder(lock);
  if (!holder) return "a running program";
  const std::string pid = "pid " + std::to_string(holder->pid);
  return holder->program.empty() ? pid : holder->program + " (" + pid + ")";
}

// kRefused stands for a held lock, a lock that must stay and a failed open or removal alike; the
// texts in `err` tell them apart.
enum class Result { kNothing, kRemoved, kRefused };

// Removes one left-over lock file; `keep` says why a stale one must stay.
Result RemoveIfLeftOver(const fs::path& dir, std::string_view name, const char* whatHolds,
                        std::optional<std::string> keep, std::string& out, std::string& err) {
  const fs::path lock = dir / name;
  Outcome outcome{};
  // `taken` holds the lock through the checks below until the removal, so no other program can
  // take it in between.
  std::optional<platform::HeldFileLock> taken = platform::HeldFileLock::TakeExisting(lock, outcome);
  if (outcome == Outcome::kMissing) return Result::kNothing;
  if (outcome == Outcome::kHeldElsewhere) {
    err += "kvixsetup: " + std::string(name) + " is held by " + Holder(lock) + ", " + whatHolds +
           "; nothing was removed\n";
    return Result::kRefused;
  }
  if (!taken) {
    err += "kvixsetup: cannot open " + lock.string() + "; nothing was removed\n";
    return Result::kRefused;
  }
  // Asked only once the lock is ours: a maintenance run still at work is reported as the holder,
  // not as an interrupted one.
  if (keep) {
    err += "kvixsetup: " + std::string(name) + " stays: " + *keep + "\n";
    return Result::kRefused;
  }
  if (!taken->RemoveAndRelease()) {
    err += "kvixsetup: cannot remove " + lock.string() + "\n";
    return Result::kRefused;
  }
  platform::SyncDirectory(dir);
  out += "kvixsetup: removed " + std::string(name) + ", left by a run that was killed or crashed\n";
  return Result::kRemoved;
}

}  // namespace

int UnlockCommand(const fs::path& dir, std::string& out, std::string& err) {
  if (!platform::IsDirectory(dir)) {
    err += "kvixsetup: no directory " + dir.string() + "\n";
    return 1;
  }
  // Either directory is enough to keep the maintenance lock. The text is printed only if that lock
  // file exists and nobody holds it.
  std::optional<std::string> keepMaint;
  if (platform::Exists(dir / kMaintTmpDir) || platform::Exists(dir / kMaintReadyDir))
    keepMaint = "an interrupted maintenance run left its work in dat/; run kvixsetup maint " + dir.string() +
                " to finish or undo it";
  const Result maint = RemoveIfLeftOver(dir, common::kMaintLockFile, "a maintenance run that still works",
                                        keepMaint, out, err);
  // Tried even after a refusal for the maintenance lock, so one call can remove this lock and
  // still return 1.
  const Result board = RemoveIfLeftOver(dir, common::kProgramLockFile, "which still runs on this store",
                                        std::nullopt, out, err);
  if (maint == Result::kRefused || board == Result::kRefused) return 1;
  if (maint == Result::kNothing && board == Result::kNothing) out += "kvixsetup: no lock was left in " + dir.string() + "\n";
  // Only a note, given when this call removed the board's lock; the dirty file is left alone and
  // the exit code stays 0.
  if (board == Result::kRemoved && platform::Exists(dir / common::kDirtyLockFile))
    out += "kvixsetup: dirty.lck stays: the board repairs the store when it starts\n";
  return 0;
}

}  // namespace tools
