// kvix/board/console_field.h: a text field typed by the sysop at the console
// alone (a file name in a window of its own), read from the console's
// keyboard and never from the caller's line.
//
// The field is drawn at a position of the active window in the editing
// attribute, the unused part filled with a fill character; printable keys
// are added at the end, Backspace takes the last one away, Enter accepts and
// Esc gives up. Afterwards the text is drawn again in the final attribute.
// Invariant: the text never holds more than `width` characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/console.h"

namespace kvix::board {

struct ConsoleFieldLook {
  int column = 1, row = 1, width = 40;
  std::uint8_t editAttr = 0x70, doneAttr = 0x1F;
  std::uint8_t fill = 0xB0;
};

// The accepted text, or nullopt after Esc or when the console has no
// keyboard.
std::optional<std::string> ReadConsoleField(platform::Console& console, const ConsoleFieldLook& look,
                                            std::string start);

}  // namespace kvix::board
