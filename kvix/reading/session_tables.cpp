// kvix/reading/session_tables.cpp
#include "kvix/reading/session_tables.h"

namespace kvix::reading {

// One process-wide set, built on first use; resets assign into it, so references to it stay valid.
SessionTables& Tables() {
  static SessionTables tables;
  return tables;
}

void ResetSessionTables() { Tables() = SessionTables{}; }

void ForgetCounts() { Tables().counts.Reset(); }

}  // namespace kvix::reading
