// common/lock_files.h: the lock and marker files in the system directory.
//
//   "KVIX.LCK"   exists while kvix or toss runs (exclusive create); removed by
//                its creator's exit handler. Its creator holds an advisory
//                lock on it until then: one found without a holder was left
//                by a run that was killed.
//   "dirty.lck"  exists from the first change of the text store in a session or
//                toss run until that run has brought the store up to date; found
//                at kvix start it means the run was interrupted: repair.
//   "maint.lck"  held by the outside maintenance program; both programs refuse.
//   "SYSFIX.LCK" left by kvix after a repair until a system operator has seen
//                the notice.
// Invariants:
//  1. A process removes "KVIX.LCK" only when it created it.
//  2. MarkDirty creates "dirty.lck" at most once between two ClearDirty calls.
//  3. A read-only "dirty.lck" (a repair is running) is never removed.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

namespace common {

inline constexpr std::string_view kProgramLockFile = "KVIX.LCK";
inline constexpr std::string_view kDirtyLockFile = "dirty.lck";
inline constexpr std::string_view kMaintLockFile = "maint.lck";
inline constexpr std::string_view kSysFixLockFile = "SYSFIX.LCK";

inline constexpr std::string_view kKvixNotMultiuserText = "KVIX: not a multiuser system.";
inline constexpr int kKvixNotMultiuserExit = 38;
inline constexpr std::string_view kKvixMaintText = "Data files invalid, please contact Sysop.";
inline constexpr int kKvixStoreExit = 33;
inline constexpr std::string_view kRepairStartText = "System files may be corrupt, calling fixGit()";
inline constexpr int kKvixRepairExit = 3;
// Shown in colour 18 to a system operator at login while "SYSFIX.LCK" exists.
inline constexpr std::string_view kRepairNoticeText =
    "\n%%% fixGit() has been performed, please inform MasterSysop.";

bool LockPresent(std::string_view name);

// Exclusive create of "KVIX.LCK" with read/write permission, locked for as
// long as this process runs; false when it exists already (or cannot be made).
bool CreateProgramLock();
// For exit handlers: removes "KVIX.LCK" when this process created it.
void RemoveProgramLockIfOurs();

// Creates "dirty.lck" (Creat; a failure is the Creat report) unless this run
// already did since the last ClearDirty.
void MarkDirty();
bool MarkedDirtyThisRun();
// Removes "dirty.lck" unless it is read-only; the next MarkDirty creates it again.
void ClearDirty();

// toss, before it touches the store: "maint.lck", "KVIX.LCK", "dirty.lck",
// then "dat/system.dat", then the exclusive create of "KVIX.LCK", then
// "maint.lck" once more (a maintenance run takes its lock first and then
// looks for "KVIX.LCK", so one of the two always sees the other); a refusal
// after the create has removed "KVIX.LCK" again. The refusal's text is
// printed as is; its exit code is 1.
struct StartRefusal {
  std::string_view text;
  int exitCode;
};
std::optional<StartRefusal> TossStartChecks();

// kvix, at the end of its start-up.
enum class StoreState { kNormal, kMaintenance, kNeedsRepair };
StoreState KvixStoreState();
// Prints kRepairStartText, holds "dirty.lck" read-only while fixGit runs,
// leaves "SYSFIX.LCK", makes "dirty.lck" writable again and ends the program
// with exit code 3 through the policy (the exit handler then clears it).
[[noreturn]] void RepairAndExit(const std::function<void()>& fixGit);
// At a system operator's login: true (and "SYSFIX.LCK" removed) when a repair
// notice is due.
bool TakeRepairNotice();

}  // namespace common
