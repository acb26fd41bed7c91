// kvix/reading/text_selection.h: "välj", which puts unread texts of the
// current conference (or, with "*", of every member conference in
// membership order) into the selected queue: by default the replies to the
// user, with "<name" the texts from a name, with ">name" those to it.
//
// Invariants:
//  1. The selected queue never holds more than kSelectedQueueSize entries;
//     every entry is an unread text of a conference the walk visited.
//  2. Each selected text's list line is printed as it is taken.
//  3. A selection that took texts empties the comment stack and the
//     searched queue; "välj" without argument on a non-empty queue only
//     empties the queue ("Avbryter välj.").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvix::reading {

inline constexpr std::size_t kSelectedQueueSize = 128;

void Select(std::string_view argument);

// The command handler: the argument is the rest of the command line.
void SelectCommand(std::uint16_t arg);

}  // namespace kvix::reading
