// kvix/reading/search_date.h: the dates of a text search, typed as
// "YY-MM-DD" (two-digit year, month and day separated by "-"). A year below
// 50 is 20xx, any other 19xx, as the tosser reads two-digit years; a date
// stands for midnight, local time, at the start of that day.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvix::reading {

struct SearchDay {
  int year = 1970;  // full year
  int month = 1;
  int day = 1;
  friend auto operator<=>(const SearchDay&, const SearchDay&) = default;
};

// nullopt for anything but a real calendar day in that form.
std::optional<SearchDay> ParseSearchDay(std::string_view text);
// "YY-MM-DD".
std::string SearchDayText(const SearchDay& day);
// Midnight at the start of the day, as stored times count (0 before 1970).
std::optional<std::uint32_t> StartOfDay(const SearchDay& day);
// The local calendar day of a stored time.
SearchDay DayOf(std::uint32_t time);

}  // namespace kvix::reading
