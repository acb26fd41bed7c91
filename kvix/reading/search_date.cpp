// kvix/reading/search_date.cpp: reading and writing the dates of a search.
#include "kvix/reading/search_date.h"

#include <charconv>
#include <cstdio>

#include "platform/time/clock.h"

namespace kvix::reading {
namespace {

// Splits the century: 49 reads as 2049 and 50 as 1950. SearchDayText drops the century again, so
// only days from 1950 through 2049 survive being written and parsed back.
constexpr int kCenturyPivot = 50;

// One digit is enough. The check on `end` turns away "5a", where from_chars stops after the 5. A
// minus sign gets through here, so the caller has to check the lower bound.
std::optional<int> TwoDigits(std::string_view text) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The month indexes the table and must be 1 to 12; ParseSearchDay checks that before it calls.
int DaysIn(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<SearchDay> ParseSearchDay(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto year = TwoDigits(text.substr(0, first));
  const auto month = TwoDigits(text.substr(first + 1, second - first - 1));
  // All that follows the second dash is the day: "95-1--5" gives -5, which the range check below
  // rejects, and "95-1-2-3" gives "2-3", too long for TwoDigits.
  const auto day = TwoDigits(text.substr(second + 1));
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  SearchDay d{*year < kCenturyPivot ? 2000 + *year : 1900 + *year, *month, *day};
  if (*day > DaysIn(d.year, d.month)) return std::nullopt;
  return d;
}

std::string SearchDayText(const SearchDay& day) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d-%02d-%02d", day.year % 100, day.month % 100, day.day % 100);
  return buffer;
}

std::optional<std::uint32_t> StartOfDay(const SearchDay& day) {
  // No stored time lies before 1970: such a day starts with the clock.
  if (day.year < 1970) return 0;
  platform::LocalTime local;
  local.year = day.year;
  local.month = day.month;
  local.day = day.day;
  return platform::FromLocalTime(local);
}

SearchDay DayOf(std::uint32_t time) {
  const std::optional<platform::LocalTime> local = platform::ToLocalTime(time);
  // A time that cannot be converted becomes the default day, 1970-01-01.
  if (!local) return {};
  return {local->year, local->month, local->day};
}

}  // namespace kvix::reading
