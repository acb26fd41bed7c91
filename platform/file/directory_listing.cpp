// platform/file/directory_listing.cpp: lstat over a directory's entries.
#include "platform/file/directory_listing.h"

#include <algorithm>
#include <system_error>

namespace platform {

// Judges each entry by its own status rather than a link's target, and sorts the result because
// the iterator promises no order.
std::optional<std::vector<DirectoryEntry>> ListEntries(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  std::vector<DirectoryEntry> out;
  for (const std::filesystem::directory_entry& e : it) {
    const std::filesystem::file_status st = e.symlink_status(ec);
    // An entry whose status cannot be read is skipped; it does not fail the listing.
    if (ec) continue;
    DirectoryEntry entry{e.path().filename().string(), std::filesystem::is_directory(st), 0};
    if (!entry.directory && !std::filesystem::is_regular_file(st)) continue;
    if (!entry.directory) entry.size = e.file_size(ec);
    out.push_back(std::move(entry));
  }
  // Names compare byte by byte, so "Zoo" comes before "abc".
  std::sort(out.begin(), out.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return out;
}

}  // namespace platform
