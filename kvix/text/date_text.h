// kvix/text/date_text.h: the board's three date forms.
//
// Short form  "YY-MM-DD HH:MM"  (hour blank-padded), always 14 characters:
//   other code slices the first 8 characters as the date and takes the text
//   from the tenth on as the time, so the year stays two digits from 2000 on
//   (2000 reads "00", 2024 reads "24"); 1970-1999 read as they always did.
// Long form   "<weekday>dagen den D <month> YYYY klockan H:MM" with the full
//   year (1996 reads "1996" exactly as before, 2024 reads "2024").
// Relative    "aldrig" for 0, "Idag 9:05", "Igår 9:05", "Tisdags 9:05" for
//   the last six days, else the short form.
// All texts are in the internal character set (CP437). Results are owned
// strings: two results may be used together freely.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/cp437_literal.h"

namespace kvix::text {

using platform::cp437_literals::operator""_cp437;

// The weekday stems (0 = Sunday) and month names (0 = January) the date texts use.
inline constexpr const char* kWeekdayStems[7] = {"sön"_cp437, "mån"_cp437, "tis", "ons",
                                                 "tors", "fre", "lör"_cp437};
inline constexpr const char* kMonthNames[12] = {
    "januari", "februari", "mars",      "april",   "maj",      "juni",
    "juli",    "augusti",  "september", "oktober", "november", "december"};

// `time` is stored seconds since 1970 (unsigned); a time the calendar cannot
// convert gives the short form's all-zero text.
std::string DateTimeText(std::uint32_t time, bool longForm);

// The "when" of lists and headers, relative to `now`; isoDates is the session
// user's "(Visa datum i) ISO(-format)" flag.
std::string DateTextAt(std::uint32_t time, std::uint32_t now, bool isoDates);

// DateTextAt with the current time and the session user's flag.
std::string DateText(std::uint32_t time);

}  // namespace kvix::text
