// kvix/board/current_user.h: who is logged in, and that user's record as
// the session holds it.
//
// Invariants:
//  1. number == 0 exactly while nobody is logged in; then `user` is a cleared
//     record (level 0, no lists, no password), so nothing of an earlier
//     session's user is at hand.
//  2. While number != 0, `user` is that user's record with its read bitmap,
//     membership and marked lists loaded; the session owns it and writes it
//     back at logoff.
#pragma once

#include <cstdint>

#include "common/user.h"

namespace kvix::board {

struct CurrentUserState {
  std::uint16_t number = 0;
  common::User user;
  // The user whose session time limit was last set in this process: a second
  // login of the same user keeps the limit already running.
  std::uint16_t limitSetFor = 0;
  // "Lås tangentbordet" in force for this session: console keys other than
  // the sysop's Alt-K are ignored.
  bool consoleKeyboardLocked = false;
};

CurrentUserState& CurrentUser();

// Back to nobody: number 0 and a cleared record (the limit's user stays).
void ClearCurrentUser();

}  // namespace kvix::board
