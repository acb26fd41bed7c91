// tools/conference_settings.h: the settings of the conferences in use that
// the board's settings menu edits beside the echo settings, as "key = value"
// lines:
//   conf.N.name            the name (CP437, 1-35 characters, unique)
//   conf.N.creator         the creator's user number
//   conf.N.comment_link    the conference comments go to, 0 for none
//   conf.N.level           the lowest user level that reaches it, 1-10
//   conf.N.max_texts       the most texts it keeps, 0 to the GIT capacity
//   conf.N.text_life       days a text is kept, 0-365
//   conf.N.conf_life       days the conference lives without texts, 0-365
//   conf.N.default_rights  open, closed, read-only, no-comments or read-protected
// N is a conference in use, as for the echo settings.
//
// Invariants: the rights list never holds an entry equal to the default
// rights nor an entry of the creator, so a default or a creator that would
// break this is refused (the board's menu removes such entries; here the
// rights list is not written). Only records that change are encoded again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/conference_echo_settings.h"

namespace tools {

std::string ShowConferenceSettings(const ConferenceHeads& heads, const common::SystemRecord& system);

// For keys "conf.N.<name>" that are not echo keys; the refusal, or nullopt.
[[nodiscard]] std::optional<std::string> SetConferenceSetting(ConferenceHeads& heads,
                                                              const common::SystemRecord& system,
                                                              std::string_view key, std::string_view value);

bool IsConferenceSettingKey(std::string_view key);

// A name typed in UTF-8 with a character the board's code page lacks.
inline constexpr char kNameCharsetRefusal[] = "a name may hold only characters of code page 437";

// Why `name` cannot be the name of conference `number` (1-35 characters, not
// starting with "(" or a blank, no control characters, no other number in use
// of the same name, letters A-Z folded); nullopt when it can.
std::optional<std::string> ConferenceNameRefusal(const ConferenceHeads& heads, std::size_t number,
                                                 std::string_view name);

}  // namespace tools
