// kvix/admin/membership_commands.h: the commands "(Bli) medlem (i möte)",
// "Utträda (ur möte)", "Prioritera (möte)" and "Avprioritera (möte)".
//
// Joining and leaving one conference are the reading room's operations; the
// commands add the walks over every conference ("*") and the reordering of
// the membership list, whose entry 0 always stays the user's mailbox. After
// every command the membership cursor points at the current conference.
#pragma once

#include <cstdint>

namespace kvix::admin {

void JoinConfCommand(std::uint16_t arg);
void LeaveConfCommand(std::uint16_t arg);
// Row argument 0: "Prioritera" to a position (1 when none); 1: to the end.
void ReorderConfCommand(std::uint16_t last);

}  // namespace kvix::admin
