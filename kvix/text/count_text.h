// kvix/text/count_text.h: a count with its noun ("inga texter", "ett möte",
// "tre olästa", "11 texter"). Number words run to ten; above that digits.
#pragma once

#include <cstdint>
#include <string>

namespace kvix::text {

struct CountWords {
  const char* singular;
  const char* plural;
};

inline constexpr CountWords kTextWords{"text", "texter"};
inline constexpr CountWords kUnreadWords{"ol\x84st", "ol\x84sta"};
inline constexpr CountWords kConferenceWords{"m\x94te", "m\x94ten"};
inline constexpr CountWords kMarkedWords{"markerad text", "markerade texter"};

// commonGender picks "en" (true) or "ett" (false) for a count of one.
std::string CountText(std::uint32_t count, const CountWords& words, bool commonGender);

}  // namespace kvix::text
