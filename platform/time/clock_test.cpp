// Stored times convert to the local calendar of TZ, read as unsigned.
#include "platform/time/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Checks the clock conversions in both directions, each time under a TZ the test sets itself.
// ScopedTz changes the process environment and puts the earlier state back when its scope ends, so
// no case sees the zone of the one before. It need not call tzset, because the conversions do.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    // Copied before setenv, which may invalidate the pointer from getenv. hadOld_ tells an unset
    // TZ from an empty one.
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    ::setenv("TZ", tz, 1);
  }
  ~ScopedTz() {
    if (hadOld_) ::setenv("TZ", old_.c_str(), 1);
    else ::unsetenv("TZ");
  }
 private:
  std::string old_;
  bool hadOld_ = false;
};

TEST(ClockTest, StoredSecondsFollowTz) {
  struct Case {
    const char* tz;
    std::uint32_t seconds;
    int year, month, day, hour, minute, weekday;
  };
  const Case cases[] = {
      {"UTC0", 0, 1970, 1, 1, 0, 0, 4},
      // Beyond the signed 32-bit limit: 2038-01-19 03:14:08 UTC must not wrap to 1901.
      {"UTC0", 0x80000000u, 2038, 1, 19, 3, 14, 2},
      {"UTC0", 0xFFFFFFFFu, 2106, 2, 7, 6, 28, 0},
      // Central European summer and winter time: the offset comes from TZ.
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1719835200u /* 2024-07-01 12:00 UTC */, 2024, 7, 1, 14, 0, 1},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1704110400u /* 2024-01-01 12:00 UTC */, 2024, 1, 1, 13, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + std::to_string(c.seconds));
    ScopedTz tz(c.tz);
    const auto local = platform::ToLocalTime(c.seconds);
    ASSERT_TRUE(local.has_value());
    EXPECT_EQ(local->year, c.year);
    EXPECT_EQ(local->month, c.month);
    EXPECT_EQ(local->day, c.day);
    EXPECT_EQ(local->hour, c.hour);
    EXPECT_EQ(local->minute, c.minute);
    EXPECT_EQ(local->weekday, c.weekday);
    // The way back also covers the seconds, which the fields above leave out: 0xFFFFFFFF is
    // 06:28:15, and losing the 15 would give another number.
    const auto back = platform::FromLocalTime(*local);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, c.seconds);
  }
}

TEST(ClockTest, LocalTimesOutsideTheStoredRangeAreRefused) {
  ScopedTz tz("UTC0");
  // One hour before the epoch: mktime gives -3600, which has no unsigned form.
  EXPECT_FALSE(platform::FromLocalTime({.year = 1969, .month = 12, .day = 31, .hour = 23}).has_value());
  EXPECT_FALSE(platform::FromLocalTime({.year = 2107, .month = 1, .day = 1}).has_value());
}

}  // namespace
