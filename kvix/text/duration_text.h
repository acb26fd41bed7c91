// kvix/text/duration_text.h: how long something lasts, in Swedish.
//
// Units: a year is 365 days, a month 30.5 days (2635200 s), then days, hours,
// minutes, seconds, each what is left after the larger ones.
// Short form "H:MM" (hours 0-23, what is left after whole days).
// Long form: the larger units only ("1 år 2 dagar", "1 timme 1 minut"),
// seconds only when nothing else is shown ("0 sekunder", "1 sekund").
#pragma once

#include <cstdint>
#include <string>

namespace kvix::text {

std::string DurationText(std::uint32_t seconds, bool longForm);

}  // namespace kvix::text
