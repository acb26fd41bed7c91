// kvix/text/count_text.h: a count with its noun ("inga texter", "ett möte",
// "tre olästa", "11 texter"). Number words run to ten; above that digits.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console/cp437_literal.h"

namespace kvix::text {

using platform::cp437_literals::operator""_cp437;

struct CountWords {
  const char* singular;
  const char* plural;
};

inline constexpr CountWords kTextWords{"text", "texter"};
inline constexpr CountWords kUnreadWords{"oläst"_cp437, "olästa"_cp437};
inline constexpr CountWords kConferenceWords{"möte"_cp437, "möten"_cp437};
inline constexpr CountWords kMarkedWords{"markerad text", "markerade texter"};

// commonGender picks "en" (true) or "ett" (false) for a count of one.
std::string CountText(std::uint32_t count, const CountWords& words, bool commonGender);

}  // namespace kvix::text
