// platform/file/directory_listing.h: what a directory holds, for listings a
// user reads: names, whether each is a directory, and the sizes of files.
// Links are not followed: an entry that is neither a regular file nor a
// directory (a link, a device, a FIFO) is left out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct DirectoryEntry {
  std::string name;
  bool directory = false;
  std::uint64_t size = 0;  // files only
};

// In name order, "." and ".." left out; nullopt when the directory cannot be read.
std::optional<std::vector<DirectoryEntry>> ListEntries(const std::filesystem::path& dir);

}  // namespace platform
