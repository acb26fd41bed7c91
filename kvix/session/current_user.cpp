// kvix/session/current_user.cpp
#include "kvix/session/current_user.h"

namespace kvix::session {

// Holds the process's single session user and resets it between users.
CurrentUserState& CurrentUser() {
  static CurrentUserState state;
  return state;
}

void ClearCurrentUser() {
  CurrentUserState& s = CurrentUser();
  s.number = 0;
  s.user = common::User{};
  // Must follow the assignment above, which replaces the whole record.
  s.user.record.MarkedPos = common::kNoMarkedList;
  s.consoleKeyboardLocked = false;
}

}  // namespace kvix::session
