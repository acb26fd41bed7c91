// tools/system_settings_file.h: reading "dat/system.dat" for the setup
// program: the record and, unchanged, the GIT behind it. Writing goes through
// tools/settings_file_writer.h with the other settings files.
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

}  // namespace tools
