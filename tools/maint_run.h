// tools/maint_run.h: `kvixsetup maint DIR [--dry-run]`, the maintenance run:
// expires texts and users, then writes the store anew without what is gone.
//
// Invariants:
//  1. "maint.lck" exists, locked by this process, for the whole run; it is
//     taken before "KVIX.LCK" is looked at, so a board or tosser starting
//     meanwhile either is seen here or refuses because of it. A second run
//     refuses while the first one lives, and finishes or undoes what a
//     killed one left (tools/maint_staging.h) before anything else.
//  2. Nothing is written unless the store check finds the store sound, no
//     program holds "KVIX.LCK" and no repair is due ("dirty.lck").
//  3. A refusal before the point of no return leaves the old store as it
//     was and removes "maint.lck"; a failure after it keeps "maint.lck", so
//     that the programs refuse until a later run has finished the work.
//  4. --dry-run reads and reports only: no file is created or changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "tools/maint_staging.h"

namespace tools {

struct MaintOptions {
  bool dryRun = false;
  std::optional<std::uint32_t> now;  // seconds since 1970; the clock when unset
  MaintStep step;                    // called at every change on disk
};

// The report of what was (or would be) done goes to `out`. Returns the
// refusal or failure text, nullopt when the run is complete.
[[nodiscard]] std::optional<std::string> RunMaintenance(const std::filesystem::path& dir,
                                                        const MaintOptions& options, std::string& out);

}  // namespace tools
