// kvix/writing/text_viewing.h: showing a stored text while a new one is
// written ("!(Läsa) text", "!Återse", a receiver's note) with the board's
// text display: the reader's rights are checked, and the reading order (the
// current text, the comment stack) is left as it was.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvix::writing {

// Shows text `index` if the session user may read it; false after a message.
bool ShowStoredText(std::uint16_t index);

// The body of `body` as the text display shows it (lines ended by CR).
void ShowBody(std::string_view body);

}  // namespace kvix::writing
