// kvix/session/login.h: turning a connected line (or the local console) into
// a session with a known user, and preparing that session.
//
// Login ends with a user logged in (CurrentUser().number != 0) or ends the
// program with exit code 4. Wrong names and wrong passwords get the same
// reaction: a name that is no user is asked for its password like any other
// and never matches, so the dialogue does not tell which names exist.
// An account without a password gets in on its name alone at the console,
// and over the line only at level 1 (a guest); any other such account is
// asked for a password, never matches, and the log says it has none.
// The first caller of an empty store becomes the master system operator only
// at the console or from the local machine; a caller from elsewhere is told
// that the board is not set up yet and the call ends with exit code 4.
#pragma once

#include <string>
#include <string_view>

#include "platform/console/cp437_literal.h"

namespace kvix::session {

using platform::cp437_literals::operator""_cp437;

// Login data that the caller's terminal sent through the interactive EMSI
// handshake (the handshake fills it; the login takes it over once).
struct EmsiLogin {
  bool present = false;
  std::string name;
  std::string password;
  std::string alias;      // becomes the anonymous name when no user bears it
  std::string telephone;
};
EmsiLogin& ProcessEmsiLogin();

void Login();

// Asks whether the caller wants to register (when `name` is not empty) and
// runs the self-registration. 1 when a user is logged in afterwards, else 0.
int NewUserQuestion(std::string_view name);

// The time limit, notices, news and welcome screens of a session that has
// just been logged in (newUser: just registered).
void StartSession(bool newUser);

inline constexpr std::string_view kNotSetUpText =
    "\nSystemet är inte i drift ännu. Välkommen åter senare.\n"_cp437;

}  // namespace kvix::session
