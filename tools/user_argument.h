// tools/user_argument.h: the user a setup command line names, by number
// ("7") or by full name ("Zez Azod", any case, typed in UTF-8 on the
// sysop's terminal and compared with the CP437 names of "dat/names.dat").
// Invariants:
//  1. Only a user in use is found: free numbers and deleted users ("(...)")
//     are not, so a command never writes to a record nobody owns.
//  2. A name is matched whole; an abbreviation is not enough when the
//     command changes what a user logs in with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace tools {

struct NamedUser {
  std::uint16_t number = 0;
  std::string name;  // as stored (CP437)
};

// The user `typed` names in the store at dir, or why there is none.
std::variant<NamedUser, std::string> FindNamedUser(const std::filesystem::path& dir,
                                                   std::string_view typed);

// A stored name as the sysop's terminal shows it (UTF-8).
std::string NameForTerminal(std::string_view cp437);

}  // namespace tools
