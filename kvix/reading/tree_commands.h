// kvix/reading/tree_commands.h: the commands that act on a whole comment
// branch or tree of a text (default: the current text): "hoppa över" and
// "hoppa träd" mark it read, "återse gren" and "återse träd" mark it unread
// and start reading it again, "lista gren" and "lista träd" list it one line
// per text the user may read.
//
// A skipped text is not counted as read by the user; a re-read starts afresh
// (stack and queues empty, reading position 0) with the first text of the
// walk, so RETURN goes on through the branch in depth-first order. A broken
// tree (a comment whose commented text is gone) is said first and walked
// from where the climb stopped.
#pragma once

#include <cstdint>

namespace kvix::reading {

// Row argument: 0 "hoppa över", 1 "hoppa träd", 2 "återse gren", 3 "återse träd".
void SkipOrRereadCommand(std::uint16_t arg);
// Row argument: 0 "lista träd", 1 "lista gren".
void ListTreeCommand(std::uint16_t arg);

}  // namespace kvix::reading
