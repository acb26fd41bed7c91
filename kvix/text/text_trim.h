// kvix/text/text_trim.h: removing the blanks (space only) at both ends.
#pragma once

#include <string>
#include <string_view>

namespace kvix::text {

std::string_view TrimmedView(std::string_view text);
// In place; a text of blanks only becomes empty.
void Trim(std::string& text);

}  // namespace kvix::text
