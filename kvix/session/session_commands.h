// kvix/session/session_commands.h: the commands about the session and the
// user as a whole: who called lately, flags, privileges, system flags, the
// version, the time, the list of users and the four ways to end a session.
#pragma once

#include <cstdint>

#include "common/user_record.h"

namespace kvix::session {

// Mode 0 "Lista senast", 1 "sedan sist", 2 at login.
void ListLast(int mode);
void ListFlags();
int ListPrivileges(const common::UserRecord& record, std::uint16_t user, bool numbered);
int ListSysFlags(bool numbered);
void ShowVersion(bool details);
void ListUsers();
void ShowTime();

// Kinds: 0 "Logga (ut)", 1 "Sluta", 2 "Börja (om med nytt namn)", 3 by the
// system (no question, no screen), 4 "Shutdown".
void LogoutCommand(std::uint16_t kind);

// Handlers with the command row's arg.
void ListLastCommand(std::uint16_t mode);
void ListFlagsCommand(std::uint16_t arg);
void ListPrivilegesCommand(std::uint16_t arg);
void ListSysFlagsCommand(std::uint16_t arg);
void VersionCommand(std::uint16_t details);
void ListUsersCommand(std::uint16_t arg);
void TimeCommand(std::uint16_t arg);

}  // namespace kvix::session
