// kvix/writing/write_command.h: the commands that start a new text of the
// board's own: "(Skriva) inlägg" (0), "(Skriva) brev (till)" (1),
// "Kommentera (text)" (2) and "(Skriva) personligt (svar)" (3). Each decides
// the receivers and the addressee, checks the writer's rights, and hands
// the header and the receivers to ComposeText.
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

// The handler of the command rows; the argument is in `argBuffer`.
void WriteCommand(std::uint16_t code);

}  // namespace kvix::writing
