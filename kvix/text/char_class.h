// kvix/text/char_class.h: character classes such as "a-zA-Z.-9".
// A character, "-" and a further character is a range with both ends
// included; a "-" at the very end stands for itself; every other character
// stands for itself. Characters compare as unsigned CP437 codes.
#pragma once

#include <string_view>

namespace kvix::text {

bool InClass(char c, std::string_view charClass);
// True for an empty text.
bool AllInClass(std::string_view text, std::string_view charClass);

}  // namespace kvix::text
