// kvix/text/date_text.cpp: date texts built with bounded formatting.
#include "kvix/text/date_text.h"

#include <cstdio>

#include "kvix/board/session_view.h"
#include "platform/console/cp437_literal.h"
#include "platform/time/clock.h"

namespace kvix::text {

using namespace platform::cp437_literals;

namespace {

constexpr std::uint32_t kSixDays = 518400;
constexpr const char* kUnconvertible = "00-00-00 00:00";

std::string ShortForm(const platform::LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d %2d:%02d", t.year % 100, t.month, t.day, t.hour,
                t.minute);
  return buf;
}

std::string LongForm(const platform::LocalTime& t) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%sdagen den %d %s %d klockan %d:%02d", kWeekdayStems[t.weekday],
                t.day, kMonthNames[t.month - 1], t.year, t.hour, t.minute);
  return buf;
}

// "Idag", "Igår" or "<Stem>dags" for a time within the last six days.
std::string RelativeDay(int timeWeekday, int todayWeekday) {
  if (timeWeekday == todayWeekday) return "Idag";
  if ((timeWeekday + 1) % 7 == todayWeekday) return "Igår"_cp437;
  std::string day = kWeekdayStems[timeWeekday];
  day[0] = static_cast<char>(day[0] - ('a' - 'A'));  // every stem starts with a-z
  return day + "dags";
}

}  // namespace

std::string DateTimeText(std::uint32_t time, bool longForm) {
  const auto local = platform::ToLocalTime(time);
  if (!local) return kUnconvertible;
  return longForm ? LongForm(*local) : ShortForm(*local);
}

std::string DateTextAt(std::uint32_t time, std::uint32_t now, bool isoDates) {
  if (time == 0) return "aldrig";
  // A time in the future counts as recent; only "more than six days before" is old.
  const bool old = now > time && now - time > kSixDays;
  if (old || isoDates) return DateTimeText(time, false);
  const auto then = platform::ToLocalTime(time);
  const auto today = platform::ToLocalTime(now);
  if (!then || !today) return kUnconvertible;
  char clock[16];
  std::snprintf(clock, sizeof clock, " %d:%02d", then->hour, then->minute);
  return RelativeDay(then->weekday, today->weekday) + clock;
}

std::string DateText(std::uint32_t time) {
  return DateTextAt(time, platform::NowSeconds(), board::CurrentView().isoDates);
}

}  // namespace kvix::text
