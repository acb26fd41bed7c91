// kvix/writing/write_command.h: the commands that start a new text of the
// board's own: "(Skriva) inlägg" (0), "(Skriva) brev (till)" (1),
// "Kommentera (text)" (2), "(Skriva) personligt (svar)" (3), and the
// netmail commands "(Skriva) nätbrev (till)" (4), "(File-) request" (5) and
// "(File-) attach" (6). Each decides the receivers and the addressee (for
// netmail the destination, checked against the nodelist), checks the
// writer's rights, and hands the header and the receivers to ComposeText.
//
// Invariants: every refusal prints its message and leaves nothing behind;
// a text is only ever started while the store has room for it.
#pragma once

#include <cstdint>

namespace kvix::writing {

inline constexpr std::uint16_t kWriteInConference = 0;
inline constexpr std::uint16_t kWriteLetter = 1;
inline constexpr std::uint16_t kWriteComment = 2;
inline constexpr std::uint16_t kWritePersonalReply = 3;
inline constexpr std::uint16_t kWriteNetmail = 4;
inline constexpr std::uint16_t kWriteFileRequest = 5;
inline constexpr std::uint16_t kWriteFileAttach = 6;

// The handler of the command rows; the argument is in `argBuffer`.
void WriteCommand(std::uint16_t code);

}  // namespace kvix::writing
