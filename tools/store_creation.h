// tools/store_creation.h: a complete new store that kvix and toss can open.
//
// The "dat" directory is built whole in a staging directory inside the system
// directory and renamed into place last, with "dat/system.dat" its last file:
// an interrupted init leaves no "dat" at all (only the staging directory,
// removed by the next init), never a half store. Files outside "dat" that the
// sysop may have edited (character tables, "lined.cfg") are written only when
// missing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/system_record.h"

namespace tools {

inline constexpr std::uint16_t kDefaultGitCapacity = 16000;

// The system record of a new store with the given GIT size.
common::SystemRecord NewSystemRecord(std::uint16_t gitCapacity);

// Whether a GIT size is usable: read bitmaps hold GitCapacity / 8 bytes, so
// only a multiple of 8 gives every text a bit.
bool ValidGitCapacity(unsigned long capacity);

// Creates the store in dir (made when missing). Refuses when dir already has
// a "dat" directory. Returns the refusal or failure text, nullopt on success.
[[nodiscard]] std::optional<std::string> CreateStore(const std::filesystem::path& dir,
                                                     std::uint16_t gitCapacity);

}  // namespace tools
