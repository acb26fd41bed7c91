// kvix/admin/user_commands.h: the user administration commands: deleting a
// user, changing one's own name, and the sysop's user settings menu.
// The command rows resolve their arguments and call these.
#pragma once

#include <cstdint>
#include <optional>

#include "common/user.h"

namespace kvix::admin {

// "Radera användare": the user's name entry becomes "(name)" for good; the
// record, mailbox and texts stay.
void DeleteUser(std::uint16_t user);

// "Ändra namn" for the user logged in.
void ChangeOwnName();

// "Ändra användare" (defaultUser false; target nullopt = the current user)
// and "Ändra defaultanvändare" (defaultUser true).
void EditUser(bool defaultUser, std::optional<std::uint16_t> target);

// The terminal settings dialogue on `user`'s record (number 0: the default
// user); the output follows each change when isCurrent. The caller saves.
void EditTerminal(std::uint16_t number, common::User& user, bool isCurrent);

}  // namespace kvix::admin
