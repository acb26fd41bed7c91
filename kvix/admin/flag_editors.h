// kvix/admin/flag_editors.h: the user flags, privileges and system flags
// menus. Each changes the record in memory; the caller writes it. A choice
// that the editing user's level does not allow changes nothing and shows the
// menu again, without a message.
#pragma once

#include <cstdint>

#include "common/user.h"

namespace kvix::admin {

// One "Av"/"På" question per user flag in listing order; Ctrl-C ends the walk
// (the answers given so far stay). Marks the record changed.
void EditUserFlags(common::User& user);

// The numbered privileges menu of user `number` (0 = the default user).
void EditPrivileges(std::uint16_t number, common::User& user);

// "Ändra systemflaggor": the numbered system flags menu on the system record
// in memory.
void EditSystemFlags();

}  // namespace kvix::admin
