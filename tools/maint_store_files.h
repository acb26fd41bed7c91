// tools/maint_store_files.h: the store files that the maintenance run reads,
// held whole in memory, except the bodies, which are only ever streamed.
//
// Invariants:
//  1. Every file the run rewrites is here byte for byte as it was on disk
//     when the run began; the run never reads the store's files again, so
//     what it writes is derived from one consistent image.
//  2. Files the board creates only when first needed ("dat/marked.dat",
//     "dat/netmail.dat", "dat/mid.dat") are nullopt when missing and stay
//     missing afterwards.
//  3. The bodies ("dat/msgtxt.dat") stay on disk; `bodyBytes` is its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/git.h"
#include "common/name_table.h"
#include "common/system_record.h"

namespace tools {

using Bytes = std::vector<std::byte>;

struct MaintStoreFiles {
  std::filesystem::path dir;
  Bytes systemFile;  // record, GIT and whatever follows the GIT
  common::SystemRecord system;
  common::Git git;
  common::NameTable names;
  Bytes namesFile;
  Bytes headers, rcvSpill, rplSpill;
  Bytes confHead, confMsg;
  Bytes users, bitmaps;
  std::optional<Bytes> marked, netmail, mid;
  std::uint64_t bodyBytes = 0;
};

// Reads the store in dir; the reason when a file is missing or unreadable.
std::variant<MaintStoreFiles, std::string> ReadMaintStoreFiles(const std::filesystem::path& dir);

}  // namespace tools
