// common/store_session.cpp: the defaults of the store's session interface, for
// the programs that have no session: messages go to the program's output.
#include "common/store_session.h"

#include "common/fatal_report.h"

namespace common {

void StoreSession::Print(std::string_view text) { CurrentPolicy().output(text); }

}  // namespace common
