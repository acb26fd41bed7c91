// kvix/writing/text_copy.h: "Spara (text till fil)" and "Utskrift (av text
// till skrivare)": one stored text, with its header in the file form, the
// body re-flowed to 79 columns, an empty line and "(Text <n> av <author>)",
// in the board's own character set, each line ended by "\n".
//
// Invariants:
//  1. The text is checked (it exists, the user may read it) before the
//     target is opened, so a refused text never empties a file.
//  2. From the caller's line the file name is resolved inside the save
//     directory (file_areas.h); only the local console names free paths.
//  3. A caller never names a printer device: printing goes only to a
//     printer the system operator has set up, and without one "Utskrift"
//     says that no printer is set up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kvix::writing {

inline constexpr std::uint16_t kCopyToFile = 0;
inline constexpr std::uint16_t kCopyToPrinter = 1;

// The row handler of both commands (the row's argument says which).
void SaveTextCommand(std::uint16_t printer);

// The copy of text `index`, or nullopt after "Texten är raderad." or "Du har
// inte rätt att läsa texten.".
std::optional<std::string> TextCopy(std::uint16_t index);

// The body re-flowed for a copy: lines of at most 79 characters, a
// FidoNet control line's 01h as "@", every line ended by "\n".
std::string ReflowForCopy(std::string_view body);

}  // namespace kvix::writing
