// platform/time/clock.cpp: time(2), localtime_r and mktime behind unsigned seconds.
// Seconds are unsigned 32-bit as the stored formats have them, and TZ is
// read again at every conversion.
#include "platform/time/clock.h"

#include <time.h>

#include <cstdint>

namespace platform {

std::uint32_t NowSeconds() {
  // Truncation to 32 bits is the stored format's own width.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(::time(nullptr)));
}

std::optional<LocalTime> ToLocalTime(std::uint32_t seconds) {
  ::tzset();
  const ::time_t t = static_cast<::time_t>(seconds);  // unsigned: never negative
  struct tm tm {};
  if (::localtime_r(&t, &tm) == nullptr) return std::nullopt;
  LocalTime local;
  local.year = tm.tm_year + 1900;
  local.month = tm.tm_mon + 1;
  local.day = tm.tm_mday;
  local.hour = tm.tm_hour;
  local.minute = tm.tm_min;
  local.second = tm.tm_sec;
  local.weekday = tm.tm_wday;
  local.yearDay = tm.tm_yday;
  local.daylightSaving = tm.tm_isdst > 0;
  return local;
}

std::optional<std::uint32_t> FromLocalTime(const LocalTime& local) {
  ::tzset();
  struct tm tm {};
  tm.tm_year = local.year - 1900;
  tm.tm_mon = local.month - 1;
  tm.tm_mday = local.day;
  tm.tm_hour = local.hour;
  tm.tm_min = local.minute;
  tm.tm_sec = local.second;
  tm.tm_isdst = -1;
  const ::time_t t = ::mktime(&tm);
  if (t < 0 || static_cast<std::uint64_t>(t) > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(t);
}

}  // namespace platform
