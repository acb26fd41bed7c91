// common/lock_files.cpp: creating, testing and removing the lock and marker
// files, and the start checks built on them. What this process created is
// remembered here, so it removes only its own "KVIX.LCK" and creates
// "dirty.lck" once per run. "KVIX.LCK" carries this process's flock for as
// long as it runs, so one left by a killed run can be told from a live one.
#include "common/lock_files.h"

#include <string>
#include <utility>

#include "common/fatal_report.h"
#include "common/file_access.h"
#include "common/system_file.h"
#include "platform/file/file_system.h"
#include "platform/file/held_file_lock.h"

namespace common {
namespace {

std::optional<platform::HeldFileLock> programLock;
bool markedDirty = false;

std::filesystem::path PathOf(std::string_view name) { return std::filesystem::path(name); }

}  // namespace

bool LockPresent(std::string_view name) { return platform::Exists(PathOf(name)); }

bool CreateProgramLock() {
  platform::HeldFileLock::Outcome outcome{};
  std::optional<platform::HeldFileLock> taken =
      platform::HeldFileLock::CreateLocked(PathOf(kProgramLockFile), outcome);
  if (!taken) return false;
  programLock.emplace(std::move(*taken));
  return true;
}

void RemoveProgramLockIfOurs() {
  if (!programLock) return;
  programLock->RemoveAndRelease();
  programLock.reset();
}

void MarkDirty() {
  if (markedDirty) return;
  Creat(PathOf(kDirtyLockFile));
  markedDirty = true;
}

bool MarkedDirtyThisRun() { return markedDirty; }

void ClearDirty() {
  markedDirty = false;
  const std::filesystem::path p = PathOf(kDirtyLockFile);
  if (platform::IsReadOnly(p)) return;
  platform::RemoveFile(p);
}

std::optional<StartRefusal> TossStartChecks() {
  if (LockPresent(kMaintLockFile))
    return StartRefusal{"\r\n%%% System files may be corrupt, MAINT was not exited correctly.\r\n", 1};
  if (LockPresent(kProgramLockFile))
    return StartRefusal{"\r\n%%% Can not run toss when KVIX is running.\r\n", 1};
  if (LockPresent(kDirtyLockFile))
    return StartRefusal{"\r\n%%% System files may be corrupt, run KVIX to correct.\r\n", 1};
  if (!platform::Exists(PathOf(kSystemFile)))
    return StartRefusal{"\r\n%%% Can not find SYSTEM.DAT.\r\n", 1};
  if (!CreateProgramLock()) return StartRefusal{"\r\n%%% Can not access datafiles.\r\n", 1};
  // A maintenance run that took "maint.lck" after the first look has not
  // seen "KVIX.LCK" either: now that it is there, look again.
  if (LockPresent(kMaintLockFile)) {
    RemoveProgramLockIfOurs();
    return StartRefusal{
        "\r\n%%% System files may be corrupt, MAINT was not exited correctly.\r\n", 1};
  }
  return std::nullopt;
}

StoreState KvixStoreState() {
  if (LockPresent(kMaintLockFile)) return StoreState::kMaintenance;
  if (!LockPresent(kDirtyLockFile)) return StoreState::kNormal;
  return StoreState::kNeedsRepair;
}

void RepairAndExit(const std::function<void()>& fixGit) {
  CurrentPolicy().output(std::string(kRepairStartText) + "\n");
  const std::filesystem::path dirty = PathOf(kDirtyLockFile);
  platform::MakeReadOnly(dirty);
  fixGit();
  Creat(PathOf(kSysFixLockFile));
  platform::MakeWritable(dirty);
  markedDirty = true;  // the exit handler's ClearDirty removes it
  ExitThroughPolicy(kKvixRepairExit);
}

bool TakeRepairNotice() {
  if (!LockPresent(kSysFixLockFile)) return false;
  platform::RemoveFile(PathOf(kSysFixLockFile));
  return true;
}

}  // namespace common
