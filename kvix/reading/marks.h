// kvix/reading/marks.h: the user's marks on texts, kept between sessions in
// the marked list of the user record: "markera", "avmarkera", "lista
// markerade" and "återse markerade", which feeds the marked queue that
// "nästa markerade" reads.
//
// Invariants:
//  1. A marked list holds at most kMaxMarks text indices, each once, and
//     only texts the user could read when marking them.
//  2. "lista markerade" shows a marked text only to a viewer who may read it
//     (another user's marks must not tell the subjects of letters or of
//     closed conferences); it says how many it left out. A mark of a deleted
//     text is dropped from the list when it is listed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kvix::reading {

inline constexpr std::size_t kMaxMarks = 64;

void MarkCommand(std::uint16_t arg);
void UnmarkCommand(std::uint16_t arg);
void ListMarkedCommand(std::uint16_t arg);
void ReviewMarkedCommand(std::uint16_t arg);

}  // namespace kvix::reading
