// Date texts in a fixed time zone: the short form keeps eight characters of
// date from 2000 on, the long form shows the full year, and the relative form
// counts weekdays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "kvix/text/date_text.h"
#include "kvix/text/test_cp437.h"

namespace kvix::text {
namespace {

using testing::Utf8;

// Fixes the time zone to UTC around each test and restores it afterwards, so that fixed second
// counts give fixed calendar texts. Both tests walk a table: one takes the short and long form of
// the same time from DateTimeText, the other hands DateTextAt its own `now` and ISO flag, so that
// neither the clock nor the session view decides the result.
class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string because setenv may invalidate the pointer getenv returned; nullopt
    // keeps an unset TZ apart from an empty one.
    const char* tz = std::getenv("TZ");
    savedTz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "UTC", 1);
  }
  void TearDown() override {
    if (savedTz_) setenv("TZ", savedTz_->c_str(), 1);
    else unsetenv("TZ");
  }
  std::optional<std::string> savedTz_;
};

constexpr std::uint32_t kSat1996At0905 = 834224700;  // 1996-06-08 09:05 UTC
constexpr std::uint32_t kSat1996At1205 = 834235500;
constexpr std::uint32_t kSixDays = 518400;

TEST_F(DateTextTest, ShortAndLongForms) {
  struct Case {
    std::uint32_t time;
    const char* shortForm;
    const char* longForm;
  };
  // 2147483648 is one past the signed 32-bit maximum and 4294967295 the largest stored time, so
  // both need unsigned handling.
  const Case cases[] = {
      {kSat1996At0905, "96-06-08  9:05", "lördagen den 8 juni 1996 klockan 9:05"},
      {kSat1996At1205, "96-06-08 12:05", "lördagen den 8 juni 1996 klockan 12:05"},
      {946684800, "00-01-01  0:00", "lördagen den 1 januari 2000 klockan 0:00"},
      {1709249400, "24-02-29 23:30", "torsdagen den 29 februari 2024 klockan 23:30"},
      {2147483648u, "38-01-19  3:14", "tisdagen den 19 januari 2038 klockan 3:14"},
      {4294967295u, "06-02-07  6:28", "söndagen den 7 februari 2106 klockan 6:28"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shortForm);
    const std::string shortText = DateTimeText(c.time, false);
    EXPECT_EQ(shortText, c.shortForm);
    ASSERT_EQ(shortText.size(), 14u);
    EXPECT_EQ(shortText[8], ' ');  // the date is the first 8 characters
    EXPECT_EQ(Utf8(DateTimeText(c.time, true)), c.longForm);
  }
}

TEST_F(DateTextTest, RelativeForms) {
  struct Case {
    std::uint32_t time, now;
    bool iso;
    const char* expected;
  };
  // The day word follows weekdays, not elapsed hours: 2400 seconds across midnight already read
  // "Igår". Exactly 518400 seconds back still gives a weekday, one second more the short form.
  const Case cases[] = {
      {0, kSat1996At1205, false, "aldrig"},
      {kSat1996At0905, kSat1996At1205, false, "Idag 9:05"},
      {1709249400, 1709251800, false, "Igår 23:30"},  // 23:30 yesterday, asked at 00:10
      {kSat1996At1205 - 3 * 86400, kSat1996At1205, false, "Onsdags 12:05"},
      {kSat1996At1205 - 2 * 86400, kSat1996At1205, false, "Torsdags 12:05"},
      {kSat1996At1205 - kSixDays, kSat1996At1205, false, "Söndags 12:05"},
      {kSat1996At1205 - kSixDays - 1, kSat1996At1205, false, "96-06-02 12:04"},
      {kSat1996At1205 - 60, kSat1996At1205, true, "96-06-08 12:04"},
      {kSat1996At1205 + 60, kSat1996At1205, false, "Idag 12:06"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Utf8(DateTextAt(c.time, c.now, c.iso)), c.expected);
  }
}

}  // namespace
}  // namespace kvix::text
