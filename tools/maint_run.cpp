// tools/maint_run.cpp: the maintenance run from its lock to its report: the
// lock and the start checks, a left-over run finished or undone, the store
// check, the plan, the staged new store and its commit.
#include "tools/maint_run.h"

#include <chrono>
#include <variant>

#include "common/lock_files.h"
#include "common/name_table.h"
#include "common/store_check.h"
#include "platform/file/file_system.h"
#include "platform/file/held_file_lock.h"
#include "tools/maint_compaction.h"
#include "tools/maint_plan.h"
#include "tools/maint_store_files.h"
#include "tools/user_argument.h"
#include "tools/whole_file.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

std::uint32_t ClockNow() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

// The store check's findings, without the one the board's own deletions
// of users and conferences leave (a name in parentheses over a record that
// is not marked erased): this run marks those records erased.
std::vector<std::string> ProblemsOtherThanDeletedNames(const fs::path& dir) {
  std::vector<std::string> problems = common::CheckStore(dir);
  const std::optional<std::vector<std::byte>> namesFile = ReadWholeFile(dir / common::kNamesFile);
  if (!namesFile) return problems;
  const common::NameTable names = common::NameTable::FromBytes(*namesFile);
  constexpr std::string_view kPrefix = "conference ";
  constexpr std::string_view kDeletedName = ": not erased but its name is not in use";
  std::erase_if(problems, [&](const std::string& p) {
    if (!p.starts_with(kPrefix) || !p.ends_with(kDeletedName)) return false;
    const std::string number = p.substr(kPrefix.size(), p.size() - kPrefix.size() - kDeletedName.size());
    if (number.empty() || number.size() > 3 || number.find_first_not_of("0123456789") != std::string::npos)
      return false;
    return names.IsErased(static_cast<std::uint16_t>(std::stoi(number)));
  });
  return problems;
}

// The reasons no maintenance may start on the store now.
std::optional<std::string> StartRefusal(const fs::path& dir) {
  if (platform::Exists(dir / common::kProgramLockFile)) {
    // Whether a live program holds it or a killed one left it, the store
    // may be half changed: only its holder or the board's repair knows.
    platform::HeldFileLock::Outcome outcome{};
    const bool held =
        !platform::HeldFileLock::TakeExisting(dir / common::kProgramLockFile, outcome) &&
        outcome == platform::HeldFileLock::Outcome::kHeldElsewhere;
    if (held) return "the board or the tosser is running (KVIX.LCK is held); nothing was written";
    return "KVIX.LCK was left by a run that was killed: start the board once, or remove it with kvixsetup "
           "unlock; nothing was written";
  }
  if (platform::Exists(dir / common::kDirtyLockFile))
    return "a run of the board or the tosser was interrupted (dirty.lck is present): start the board once to "
           "repair the store first; nothing was written";
  const std::vector<std::string> problems = ProblemsOtherThanDeletedNames(dir);
  if (!problems.empty())
    return "the store check finds " + std::to_string(problems.size()) +
           " problem(s) (see kvixsetup check); nothing was written";
  return std::nullopt;
}

std::string ConferenceName(const MaintStoreFiles& store, std::uint16_t number) {
  return std::to_string(number) + " " + NameForTerminal(store.names.Name(number));
}

// bytesAfter is nullopt for a dry run, which writes nothing to measure.
void Report(const MaintStoreFiles& store, const MaintPlan& plan, std::optional<std::uint64_t> bytesAfter,
            std::string& out) {
  for (const ConferenceExpiry& e : plan.expired) {
    out += "  " + std::string(e.conference < common::kFirstConf ? "mailbox " : "conference ") +
           ConferenceName(store, e.conference) + ": " + std::to_string(e.byAge + e.byCount) + " text(s) expired";
    if (e.byAge != 0) out += ", " + std::to_string(e.byAge) + " by age";
    if (e.byCount != 0) out += ", " + std::to_string(e.byCount) + " beyond the most texts kept";
    out += "\n";
  }
  out += "  texts left without receivers and deleted: " + std::to_string(plan.leftWithoutReceivers) + "\n";
  out += "  texts deleted before this run: " + std::to_string(plan.deletedBefore) + "\n";
  out += "  texts: " + std::to_string(store.system.TextCount) + " before, " + std::to_string(plan.keptOld.size()) +
         " after\n";
  out += "  bytes of the text files: " + std::to_string(TextFileBytes(store)) + " before";
  out += bytesAfter ? ", " + std::to_string(*bytesAfter) + " after\n" : "\n";
  out += "  users deleted: " + std::to_string(plan.deletedUsers.size()) + "\n";
  for (const std::uint16_t u : plan.deletedUsers)
    out += "    " + std::to_string(u) + " " + NameForTerminal(store.names.Name(u)) + "\n";
}

// Plans and, unless it is a dry run, writes and commits. `committed` tells
// whether the point of no return was passed.
std::optional<std::string> Maintain(const fs::path& dir, const MaintOptions& options, std::string& out,
                                    bool& committed) {
  std::variant<MaintStoreFiles, std::string> read = ReadMaintStoreFiles(dir);
  if (const auto* why = std::get_if<std::string>(&read)) return *why + "; nothing was written";
  const MaintStoreFiles& store = std::get<MaintStoreFiles>(read);
  const MaintPlan plan = PlanMaintenance(store, options.now.value_or(ClockNow()));
  if (options.dryRun) {
    out += "kvixsetup: maintenance of " + dir.string() + " (dry run: nothing is written)\n";
    Report(store, plan, std::nullopt, out);
    return std::nullopt;
  }
  auto undo = [&](std::string why) {
    std::error_code ec;
    fs::remove_all(dir / kMaintTmpDir, ec);
    return why + "; the store is unchanged";
  };
  if (auto failed = StartStaging(dir)) return undo(*failed);
  CompactedSizes sizes;
  if (auto failed = WriteCompactedStore(store, plan, sizes, options.step)) return undo(*failed);
  committed = true;
  if (auto failed = CommitStaging(dir, options.step))
    return *failed + "; maint.lck stays: run kvixsetup maint again to finish";
  out += "kvixsetup: maintenance of " + dir.string() + "\n";
  Report(store, plan, sizes.textFileBytes, out);
  return std::nullopt;
}

std::optional<std::string> DryRun(const fs::path& dir, const MaintOptions& options, std::string& out) {
  if (platform::Exists(dir / common::kMaintLockFile))
    return std::string("a maintenance run is working or was interrupted (maint.lck is present)");
  if (auto refused = StartRefusal(dir)) return refused;
  bool committed = false;
  return Maintain(dir, options, out, committed);
}

}  // namespace

std::optional<std::string> RunMaintenance(const fs::path& dir, const MaintOptions& options, std::string& out) {
  if (!platform::Exists(dir / "dat/system.dat")) return "no store in " + dir.string() + " (dat/system.dat is missing)";
  if (options.dryRun) return DryRun(dir, options, out);
  platform::HeldFileLock::Outcome outcome{};
  bool leftOver = false;
  std::optional<platform::HeldFileLock> lock =
      platform::HeldFileLock::Take(dir / common::kMaintLockFile, outcome, leftOver);
  if (!lock) {
    if (outcome == platform::HeldFileLock::Outcome::kHeldElsewhere)
      return std::string("another maintenance run is working on this store (maint.lck is held)");
    return "cannot create " + (dir / common::kMaintLockFile).string();
  }
  platform::SyncDirectory(dir);
  if (options.step) options.step();
  // The staging directories are looked at even without a left "maint.lck":
  // a decided run is finished whoever removed its lock.
  if (leftOver || platform::Exists(dir / kMaintReadyDir) || platform::Exists(dir / kMaintTmpDir)) {
    LeftOver what{};
    if (auto failed = RecoverStaging(dir, what, options.step))
      return *failed + "; maint.lck stays: run kvixsetup maint again";
    if (what == LeftOver::kFinished) out += "kvixsetup: finished the interrupted maintenance run\n";
    if (what == LeftOver::kRolledBack) out += "kvixsetup: undid the interrupted maintenance run\n";
  }
  std::optional<std::string> result = StartRefusal(dir);
  bool committed = false;
  if (!result) result = Maintain(dir, options, out, committed);
  if (result && committed) return result;
  lock->RemoveAndRelease();
  platform::SyncDirectory(dir);
  if (options.step) options.step();
  return result;
}

}  // namespace tools
