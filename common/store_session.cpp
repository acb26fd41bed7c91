#include "common/store_session.h"

#include "common/fatal_report.h"

namespace common {

void StoreSession::Print(std::string_view text) { CurrentPolicy().output(text); }

}  // namespace common
