// hook/modem_text.h: the caret and tilde conventions of the modem command
// strings and the response patterns of "HOOK.CFG".
//
// Commands: "^" + letter sends that control character (letter in upper case
// minus 64: "^M" is CR), "^^" sends one "^", "~" is a pause of half a second
// and sends nothing; every other character is sent as it is.
// Patterns: an empty pattern never matches; otherwise the pattern must match
// the start of the response line, letters without regard to case; "^M"
// matches the end of the line, "^^" one "^", "^" + another letter that
// control character.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace hook {

struct ModemStep {
  bool pause = false;     // a "~": wait, send nothing
  std::uint8_t byte = 0;  // otherwise the byte to send
  friend bool operator==(const ModemStep&, const ModemStep&) = default;
};

std::vector<ModemStep> EncodeModemCommand(std::string_view command);

// Where the text after the pattern starts in `line`; nullopt when the
// pattern does not match.
std::optional<std::size_t> MatchResponse(std::string_view pattern, std::string_view line);

}  // namespace hook
