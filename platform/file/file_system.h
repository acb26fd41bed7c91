// platform/file/file_system.h: operations on names rather than open files.
// Failures return false / nullopt with errno set; nothing prints.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

bool Exists(const std::filesystem::path& path);
bool IsDirectory(const std::filesystem::path& path);
bool RemoveFile(const std::filesystem::path& path);
// Replaces `to` atomically when it exists (the settings writer relies on it).
bool RenameFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Clears or restores the owner's write permission.
bool MakeReadOnly(const std::filesystem::path& path);
bool MakeWritable(const std::filesystem::path& path);
// True when the owner's write permission is off (DOS read-only attribute).
bool IsReadOnly(const std::filesystem::path& path);
// Creates the directory and any missing parents; true when it exists afterwards.
bool MakeDirectories(const std::filesystem::path& path);
// Writes a directory's entry to disk, so a rename or create inside it survives a crash.
bool SyncDirectory(const std::filesystem::path& dir);

// Names of the entries of dir ("." and ".." left out), in no fixed order.
std::optional<std::vector<std::string>> ListDirectory(const std::filesystem::path& dir);

// Finds a file that the sysop or a peer provides: the exact name first, then
// the first entry of the same directory whose name matches ignoring ASCII case
// (in name order, so the choice is stable). nullopt when neither exists.
std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& path);

}  // namespace platform
