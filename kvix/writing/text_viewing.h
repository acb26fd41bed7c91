// kvix/writing/text_viewing.h: showing a stored text while a new one is
// written ("!(Läsa) text", "!Återse"): the reader's rights are checked and
// nothing is marked read.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvix::writing {

// Shows text `index` if the session user may read it; false after a message.
bool ShowStoredText(std::uint16_t index);

// The body of `body` as the text display shows it (lines ended by CR).
void ShowBody(std::string_view body);

}  // namespace kvix::writing
