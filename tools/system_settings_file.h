// tools/system_settings_file.h: reading and replacing "dat/system.dat" for
// the setup program.
// Invariants:
//  1. A change is written only while neither program nor the maintenance
//     program runs: "KVIX.LCK" is taken exclusively for the time of the write
//     (so neither program can start meanwhile) and "maint.lck" must be absent.
//  2. The new file (record and the unchanged GIT behind it) is written beside
//     the old one, synced and renamed over it: a crash leaves the old or the
//     new file, never a mixture.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "common/system_record.h"

namespace tools {

struct SystemImage {
  common::SystemRecord record;
  std::string rest;  // the bytes behind the record (the GIT), carried unchanged
};

// Reads dir's "dat/system.dat"; the error text when it is missing, short or
// of another data version.
struct ReadResult {
  std::optional<SystemImage> image;
  std::string error;
};
ReadResult ReadSystemImage(const std::filesystem::path& dir);

// Writes the image under the rules above; the error text, or nullopt.
[[nodiscard]] std::optional<std::string> ReplaceSystemImage(const std::filesystem::path& dir,
                                                            const SystemImage& image);

}  // namespace tools
