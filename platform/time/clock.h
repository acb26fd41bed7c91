// platform/time/clock.h: the calendar clock as the stored formats see it.
// Stored times are 32-bit seconds since 1970 read as unsigned, so dates after
// 2038 stay right (until 2106). Local time follows TZ, re-read at each call so
// a changed TZ takes effect without a restart.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

struct LocalTime {
  int year = 1970;   // e.g. 2024
  int month = 1;     // 1-12
  int day = 1;       // 1-31
  int hour = 0;      // 0-23
  int minute = 0;    // 0-59
  int second = 0;    // 0-60 (leap second)
  int weekday = 4;   // 0 = Sunday
  int yearDay = 0;   // 0-365
  bool daylightSaving = false;
};

// Seconds since 1 January 1970 UTC, as stored in the records.
std::uint32_t NowSeconds();

// The local calendar time of a stored time; nullopt when the C library cannot
// convert it.
std::optional<LocalTime> ToLocalTime(std::uint32_t seconds);

// The stored time of a local calendar time (weekday and yearDay are ignored,
// daylight saving is found by the C library); nullopt outside 1970-2106.
std::optional<std::uint32_t> FromLocalTime(const LocalTime& local);

}  // namespace platform
