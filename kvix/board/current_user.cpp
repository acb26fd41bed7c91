// kvix/board/current_user.cpp: the one CurrentUserState of the process; a
// cleared user is number 0 with an empty record and no marked list.
#include "kvix/board/current_user.h"

namespace kvix::board {

CurrentUserState& CurrentUser() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static CurrentUserState& state = *new CurrentUserState();
  return state;
}

void ClearCurrentUser() {
  CurrentUserState& s = CurrentUser();
  s.number = 0;
  s.user = common::User{};
  s.user.record.MarkedPos = common::kNoMarkedList;
  s.consoleKeyboardLocked = false;
}

}  // namespace kvix::board
