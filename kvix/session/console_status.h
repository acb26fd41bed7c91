// kvix/session/console_status.h: the sysop's status line filled from the
// session: who is logging in or logged in, the line speed of a serial
// session, the level, the time left, the key locks, and the marks of a yell
// and a chat. Each request names the fields to draw (platform/console/
// status_line.h); nothing is drawn while no console is open.
#pragma once

#include <cstdint>

namespace kvix::session {

void DrawConsoleStatus(std::uint16_t fields);

// The line at the start of a login, and once the user is logged in.
void ShowLoginStatus();
void ShowSessionStatus();

}  // namespace kvix::session
