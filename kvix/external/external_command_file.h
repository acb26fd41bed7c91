// kvix/external/external_command_file.h: "extcmd.cfg", the sysop's own
// commands, read into a help group and up to 20 command lines.
//
// Format: text lines, at most 132 characters of each used; leading and
// trailing blanks removed; empty lines and lines starting with ";" are
// comments; items separated by any mix of blanks and commas. The first
// other line is the group: "display name" "match name". Every further line
// is a command: number, level (1-10), "display name" "match name", and
// nothing after the second text.
//
// What holds for a result:
//  1. Lines are counted from 1, comments included; an error names the line.
//  2. Command numbers are at most 999, so "EXTERN" and the number stay a
//     screen name of at most nine characters (and never the table's end
//     marker FFFFh); a larger number is an error of its line.
//  3. At most 20 commands are taken; reading stops at the 21st command line
//     and as soon as the texts (each with its terminating NUL) fill more
//     than 872 bytes; what follows is not read, faulty or not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvix::external {

inline constexpr const char* kExternalCommandFileName = "extcmd.cfg";
inline constexpr std::size_t kExternalCommandLimit = 20;
inline constexpr std::size_t kExternalTextLimit = 872;
inline constexpr std::uint16_t kExternalNumberLimit = 999;

struct ExternalGroup {
  std::string displayName, matchName;
};

struct ExternalCommand {
  std::uint16_t number = 0;
  std::uint8_t level = 0;
  std::string displayName, matchName;
};

struct ExternalCommandFile {
  std::optional<ExternalGroup> group;
  std::vector<ExternalCommand> commands;
  int badLine = 0;  // the first line that does not parse; 0 when none
};

ExternalCommandFile ReadExternalCommandFile(std::string_view text);

}  // namespace kvix::external
