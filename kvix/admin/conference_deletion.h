// kvix/admin/conference_deletion.h: "Radera möte", which only the creator
// may give.
//
// Invariants after a deletion: the number keeps the old name in parentheses
// and is never free again; no obligatory or special conference setting of the
// system record names it; every text that had it as its only receiver is
// deleted through the text store, the others stay readable through their
// other receivers; the tosser's rebuild flag is set; the session is never left
// in the deleted conference.
#pragma once

#include <cstdint>

namespace kvix::admin {

void DeleteConfCommand(std::uint16_t arg);

}  // namespace kvix::admin
