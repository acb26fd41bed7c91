// kvix/session/sysop_keys.h: the sysop's keys at the console: locks on the
// caller's and the console's keys, the echo of a serial session, the debug
// window, hanging up, the shell, a chat, level and time of the session user,
// and the console's function and cursor keys as the caller's editing keys.
//
// These keys exist only on the console's own keyboard: the key wait hands
// a key here only when it came from the console (never a byte of the
// caller's line, whatever it spells), and a board without a console (a
// stdio line, a headless run) has no keyboard to give one.
// System flags: "Lås tangentbordet" keeps the debug window, the hang-up and
// the shell away; "Lås priv" the level keys; "Extra säkerhet" lets the echo
// be switched off but not on, keeps the console lock away and gives the
// shell only to a session user of level 9 or more.
#pragma once

#include <cstdint>

namespace kvix::session {

// 0 when the key was acted on (or means nothing), else the key code the
// waiting input routine gets instead.
int HandleSysopKey(std::uint16_t key);

// A new session starts with neither side's keys locked.
void ResetSysopLocks();

// Joins the sysop keys, the chat log key and the status line's minute clock
// to the board's key wait.
void InstallSysopConsole();

}  // namespace kvix::session
