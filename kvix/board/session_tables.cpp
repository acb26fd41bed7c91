// kvix/board/session_tables.cpp: the session's one SessionTables; a reset
// or ForgetCounts leaves every count unknown, never guessed.
#include "kvix/board/session_tables.h"

namespace kvix::board {

SessionTables& Tables() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static SessionTables& tables = *new SessionTables();
  return tables;
}

void ResetSessionTables() { Tables() = SessionTables{}; }

void ForgetCounts() { Tables().counts.Reset(); }

}  // namespace kvix::board
