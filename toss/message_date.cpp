// toss/message_date.cpp: reading the three date forms of a packed message
// and writing the FTS-0001 one; see message_date.h.
#include "toss/message_date.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace toss {
namespace {

// Turns message date text into local time and back. ParseDate copies the text into a fixed buffer
// and picks a form by its first characters; whichever branch runs fills the same six numbers,
// which then pass one range check before mktime. FormatMessageDate takes the way back through
// localtime_r and the same month table.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<const char*, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                  "Thu", "Fri", "Sat"};

// Matches case exactly, giving 1 to 12. An unknown name gives 0, which ParseDate's range check
// turns into nullopt.
int MonthNumber(const char* name) {
  for (std::size_t i = 0; i < kMonths.size(); ++i)
    if (std::strcmp(name, kMonths[i]) == 0) return static_cast<int>(i) + 1;
  return 0;
}

bool IsWeekday(const char* name) {
  for (const char* day : kWeekdays)
    if (std::strcmp(name, day) == 0) return true;
  return false;
}

int FullYear(int year) {
  if (year >= 100) return year;  // a four-digit year some writers send
  return year < 50 ? 2000 + year : 1900 + year;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int TwoDigits(const char* s) { return (s[0] - '0') * 10 + (s[1] - '0'); }

// The form nearly every message carries, "01 Jan 24  12:34:56", read
// without the scanner: true only when the text is exactly that, so that
// what it yields is what the scanner would. Anything else is left to it.
bool ReadPlainForm(const char* s, int& day, char (&monthName)[4], int& year, int& hour,
                   int& minute, int& second) {
  constexpr char kPattern[] = "99 Aaa 99  99:99:99";
  for (std::size_t i = 0; i + 1 < sizeof kPattern; ++i) {
    const char want = kPattern[i];
    const char c = s[i];
    if (want == '9' ? !IsDigit(c) : want == 'A' || want == 'a' ? (c == ' ' || c == '\0') : c != want)
      return false;
  }
  // "01 Jan 24  12:34:567" fits the pattern but has a digit at index 19; the scanner then reads
  // 567 seconds and the range check refuses it.
  if (IsDigit(s[19])) return false;  // a longer number: the scanner reads it whole
  day = TwoDigits(s);
  std::memcpy(monthName, s + 3, 3);
  monthName[3] = '\0';
  year = TwoDigits(s + 7);
  hour = TwoDigits(s + 11);
  minute = TwoDigits(s + 14);
  second = TwoDigits(s + 17);
  return true;
}

}  // namespace

std::optional<std::time_t> ParseDate(std::string_view text) {
  char s[24] = {};
  // The view need not end in NUL, so at most 23 characters go into the zeroed buffer and the last
  // byte stays NUL for sscanf.
  std::memcpy(s, text.data(), text.size() < sizeof s - 1 ? text.size() : sizeof s - 1);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char monthName[4] = {}, dayName[4] = {};
  // A blank counts as a digit here because a day may be padded, as in " 1 Jan 24"; the plain form
  // refuses that and sscanf skips the blank.
  if ((s[0] >= '0' && s[0] <= '9') || s[0] == ' ') {
    if (ReadPlainForm(s, day, monthName, year, hour, minute, second)) {
      month = MonthNumber(monthName);
    } else if (s[2] == '-' || s[3] == '-') {
      if (std::sscanf(s, "%d-%d-%d  %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6)
        return std::nullopt;
    } else {
      if (std::sscanf(s, "%d %3s %d %d:%d:%d", &day, monthName, &year, &hour, &minute,
                      &second) != 6)
        return std::nullopt;
      month = MonthNumber(monthName);
    }
  } else {
    // This form has no seconds, so second keeps its 0. The width in %3s leaves room for the NUL in
    // the 4-byte names.
    if (std::sscanf(s, "%3s %d %3s %d %d:%d", dayName, &day, monthName, &year, &hour,
                    &minute) != 6 || !IsWeekday(dayName))
      return std::nullopt;
    month = MonthNumber(monthName);
  }
  if (!InRange(month, 1, 12) || !InRange(day, 1, 31) || !InRange(hour, 0, 23) ||
      !InRange(minute, 0, 59) || !InRange(second, 0, 61) || !InRange(year, 0, 9999))
    return std::nullopt;
  std::tm tm{};
  // tm_year counts from 1900: 24 becomes 2024 and is stored as 124, 85 becomes 1985 and is stored
  // as 85.
  tm.tm_year = FullYear(year) - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // -1 makes mktime work out whether summer time applies; 0 would put summer dates an hour off.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return t;
}

std::optional<std::string> FormatMessageDate(std::time_t when) {
  std::tm tm{};
  if (localtime_r(&when, &tm) == nullptr) return std::nullopt;
  char out[32];
  std::snprintf(out, sizeof out, "%02d %s %02d  %02d:%02d:%02d", tm.tm_mday,
                kMonths[static_cast<std::size_t>(tm.tm_mon)], tm.tm_year % 100, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return std::string(out);
}

}  // namespace toss
