// platform/file/confined_files.h: files a caller names, kept inside one
// directory the system operator chose.
//
// A name is taken relative to the directory, with "/" or "\" between its
// parts. Refused outright: an empty name, an absolute name, a drive prefix
// ("C:"), and any part "..". Every part is opened without following a link,
// the parts before the last must be directories, and only a regular file is
// read or written; a name that refers to anything else is refused.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class ConfinedWrite {
  kReplace,  // created when missing, emptied when there
  kAppend,   // created when missing, written behind what is there
};

// Why a typed name is refused before any file is touched; nullopt: acceptable.
std::optional<std::string> ConfinedNameProblem(std::string_view name);

// Whether the name names a regular file inside `dir` (links not followed).
bool ConfinedFileExists(const std::filesystem::path& dir, std::string_view name);

// False when the name is refused, is not a regular file, or the write fails.
bool WriteConfinedFile(const std::filesystem::path& dir, std::string_view name, std::string_view bytes,
                       ConfinedWrite how);

// At most `limit` + 1 bytes; nullopt when refused, missing or not regular.
std::optional<std::string> ReadConfinedFile(const std::filesystem::path& dir, std::string_view name,
                                            std::size_t limit);

}  // namespace platform
