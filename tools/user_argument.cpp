// tools/user_argument.cpp: finding the user a command line names, by number or
// by whole name compared through the store's own case table; only users in
// use are found.
#include "tools/user_argument.h"

#include <charconv>
#include <optional>
#include <vector>

#include "common/charset_tables.h"
#include "common/name_table.h"
#include "common/user_record.h"
#include "platform/console/cp437.h"
#include "tools/whole_file.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// Digits alone are a user number, never a name.
std::optional<unsigned> UserNumberOf(std::string_view typed) {
  unsigned number = 0;
  const auto [end, ec] = std::from_chars(typed.data(), typed.data() + typed.size(), number);
  if (typed.empty() || ec != std::errc() || end != typed.data() + typed.size()) return std::nullopt;
  return number;
}

// The store's own case table, so "åsa" finds "Åsa" exactly as the board would.
bool SameName(std::string_view a, std::string_view b, const common::CaseTables& tables) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (tables.LowerTable[static_cast<std::uint8_t>(a[i])] !=
        tables.LowerTable[static_cast<std::uint8_t>(b[i])])
      return false;
  return true;
}

}  // namespace

std::variant<NamedUser, std::string> FindNamedUser(const fs::path& dir, std::string_view typed) {
  const fs::path namesPath = dir / common::kNamesFile;
  const auto bytes = ReadWholeFile(namesPath);
  if (!bytes) return namesPath.string() + " cannot be read";
  const common::NameTable names = common::NameTable::FromBytes(*bytes);
  if (const auto number = UserNumberOf(typed)) {
    const bool userNumber = *number >= common::kFirstUser && *number <= common::kLastUser;
    if (!userNumber || !names.IsInUse(static_cast<std::uint16_t>(*number)))
      return "there is no user " + std::string(typed);
    return NamedUser{static_cast<std::uint16_t>(*number),
                     names.Name(static_cast<std::uint16_t>(*number))};
  }
  const std::string wanted = platform::Cp437FromUtf8(typed);
  const common::CaseTables tables =
      common::ReadCaseTables(dir / common::kCaseFileName).value_or(common::DefaultCaseTables());
  for (std::uint16_t n = common::kFirstUser; n <= common::kLastUser; ++n)
    if (names.IsInUse(n) && SameName(names.Name(n), wanted, tables))
      return NamedUser{n, names.Name(n)};
  return "there is no user called \"" + std::string(typed) + "\"";
}

std::string NameForTerminal(std::string_view cp437) {
  std::string out;
  for (const char c : cp437)
    platform::AppendUtf8(platform::Cp437ToUnicode(static_cast<std::uint8_t>(c)), out);
  return out;
}

}  // namespace tools
