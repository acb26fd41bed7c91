// toss/message_date.h: the date string of a packed message, read and written.
// Written form (FTS-0001): "DD Mon YY  HH:MM:SS", 19 characters, so with its
// NUL it fills the 20-byte field exactly; the year has two digits.
// Read forms: that one, "YY-MM-DD  HH:MM:SS", and the SEAdog form
// "Www DD Mon YY HH:MM". A two-digit year below 50 is 20xx, otherwise 19xx.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace toss {

// Local time of the date, or nullopt when the text is no date (the caller
// logs "Bad date in message" and takes the current time).
std::optional<std::time_t> ParseDate(std::string_view text);

// The 19-character written form of a local time; nullopt when the time
// cannot be broken down.
std::optional<std::string> FormatMessageDate(std::time_t when);

}  // namespace toss
