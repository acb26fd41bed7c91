// kvix/reading/unread_commands.h: the two commands that decide what stays
// unread: "endast" keeps only the newest n texts of the current conference
// unread, "oläst" keeps a text unread for the next session.
//
// Invariants:
//  1. After "endast n" exactly the last min(n, length) texts of the current
//     conference's list are unread, the reading position is at the first of
//     them, and the conference's counts say so; every other conference's
//     counts are unknown and computed again when next needed.
//  2. The keep-unread list never holds more than kKeepUnreadSize entries;
//     the logoff clears their read bits.
#pragma once

#include <cstdint>

namespace kvix::reading {

// "Endast (läsa senaste)".
void OnlyNewestCommand(std::uint16_t arg);
// "(Markera text som) oläst".
void KeepUnreadCommand(std::uint16_t arg);

}  // namespace kvix::reading
