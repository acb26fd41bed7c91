// tools/maint_compaction.h: writing a store anew without its deleted texts,
// into the staging directory of the maintenance run.
//
// What holds in the store it writes (checked by the store check):
//  1. Kept texts take the indices 0 .. n - 1 in their old order, keep their
//     global numbers, bodies, receivers and comment links; GIT entry i and
//     header i agree, `TextCount` is n and `NextText` is unchanged (numbers
//     are never reused).
//  2. A `Parent` or comment entry that named a text that is gone is dropped
//     (the comment then shows as a comment to a deleted text); every other
//     index in any file follows its text: conference lists and their
//     `ExportMark`, read bitmaps, marked lists, the netmail queue and the
//     MSGID index.
//  3. Every list and spill block is written once, with its block's room,
//     one after the other: no room is shared and none is wasted.
//  4. A read mark is kept exactly for the kept texts the user had read;
//     bits for indices the store never had are not carried over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/maint_plan.h"
#include "tools/maint_staging.h"
#include "tools/maint_store_files.h"

namespace tools {

struct CompactedSizes {
  std::uint64_t textFileBytes = 0;  // headers, bodies and both spills after the run
};

// Writes every changed file into the staging directory (StartStaging done).
// The failure text, or nullopt with the sizes.
[[nodiscard]] std::optional<std::string> WriteCompactedStore(const MaintStoreFiles& store, const MaintPlan& plan,
                                                             CompactedSizes& sizes, const MaintStep& step);

// Bytes of the text store files (headers, bodies, spills) as they are now.
std::uint64_t TextFileBytes(const MaintStoreFiles& store);

}  // namespace tools
