// kvix/admin/rights_commands.h: "Ändra rättigheter" (a user's rights in a
// conference), "Slå på (flagga)", "Slå av (flagga)" and "Ändra flaggor" (the
// session user's own flags).
//
// Invariants: a creator's rights are never changed; the rights list never
// holds an entry equal to the conference's default rights nor two entries of
// one user (the store's rights routine keeps both); the session's cached
// rights of the session user follow every change.
#pragma once

#include <cstdint>

namespace kvix::admin {

void ChangeRightsCommand(std::uint16_t arg);
// Row argument 0 switches the flag off, any other on.
void SetUserFlagCommand(std::uint16_t on);
void EditOwnFlagsCommand(std::uint16_t arg);

}  // namespace kvix::admin
