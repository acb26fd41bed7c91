// kvix/text/duration_text.cpp: a length of time in years, months, days,
// hours, minutes and seconds; a unit that is zero is left out.
#include "kvix/text/duration_text.h"

#include <cstdio>

#include "platform/console/cp437_literal.h"

namespace kvix::text {

using namespace platform::cp437_literals;

namespace {

// Splits a number of seconds into units once, then prints either hours and minutes or a Swedish
// phrase whose precision falls as the length grows. Each unit in the phrase leaves a trailing
// blank, and DurationText removes the last one.
constexpr std::uint32_t kYear = 31536000;
// 30.5 days, so the remainder of a 365-day year holds at most 11 months.
constexpr std::uint32_t kMonth = 2635200;
constexpr std::uint32_t kDay = 86400;

struct Parts {
  std::uint32_t years, months, days, hours, minutes, seconds;
};

Parts Split(std::uint32_t s) {
  Parts p{};
  p.years = s / kYear;
  s %= kYear;
  p.months = s / kMonth;
  s %= kMonth;
  p.days = s / kDay;
  s %= kDay;
  p.hours = s / 3600;
  s %= 3600;
  p.minutes = s / 60;
  p.seconds = s % 60;
  return p;
}

// "<n> <stem><ending> ": ending is `many` when n > 1, else `one`.
void AppendUnit(std::string& out, std::uint32_t n, const char* stem, const char* many,
                const char* one) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%u %s%s ", n, stem, n > 1 ? many : one);
  out += buf;
}

}  // namespace

std::string DurationText(std::uint32_t seconds, bool longForm) {
  const Parts p = Split(seconds);
  char buf[48];
  if (!longForm) {
    std::snprintf(buf, sizeof buf, "%u:%02u", p.hours, p.minutes);
    return buf;
  }
  std::string out;
  if (p.years != 0) {
    std::snprintf(buf, sizeof buf, "%u år "_cp437, p.years);
    out += buf;
  }
  if (p.months != 0) AppendUnit(out, p.months, "månad"_cp437, "er", "");
  if (p.days != 0) AppendUnit(out, p.days, "dag", "ar", "");
  // Years suppress hours, and days or months suppress minutes: 93784 seconds read "1 dag 2
  // timmar", without the 3 minutes.
  if (p.years == 0) {
    if (p.hours != 0) AppendUnit(out, p.hours, "timm", "ar", "e");
    if (p.minutes != 0 && p.days == 0 && p.months == 0)
      AppendUnit(out, p.minutes, "minut", "er", "");
  }
  // Empty only below one minute, so seconds appear alone, and 0 reads "0 sekunder".
  if (!out.empty()) {
    out.pop_back();
    return out;
  }
  std::snprintf(buf, sizeof buf, "%u sekund%s", p.seconds, p.seconds == 1 ? "" : "er");
  return buf;
}

}  // namespace kvix::text
