// kvix/writing/file_areas.h: where the commands that read and write files on
// the machine ("Spara", "!Plocka", "!Dir") may do so.
//
// A caller on the line names files inside the directories the system
// operator set (by default "files" in the system directory); what is typed
// is resolved inside them with platform/file/confined_files.h, so absolute
// names, drive prefixes, ".." and links are refused. At the local console
// the operator's names are taken as they are.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kvix::writing {

struct FileAreas {
  std::filesystem::path save = "files";  // "Spara (text till fil)"
  std::filesystem::path pick = "files";  // "!Plocka (fil)" and "!Dir"
  std::string printer;                   // "Utskrift": the print command; empty: none
};

// The process's areas; relative paths are taken in the system directory.
FileAreas& SessionFileAreas();

// True for a session at the local console, where names are not confined.
bool FreePaths();

// The file's bytes (at most `limit` + 1) for a name typed by the user.
std::optional<std::string> ReadUserFile(const std::filesystem::path& area, std::string_view name,
                                        std::size_t limit);

}  // namespace kvix::writing
