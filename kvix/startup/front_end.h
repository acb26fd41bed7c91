// kvix/startup/front_end.h: running the call front end "HOOK.EXE" (found on
// PATH, also as "hook") and taking over the line it answered.
//
// hook's exit code says what happened: 0, 1 and above 200 are passed on as
// the board's own exit code; 2 asks for a login at the console; 3-21 mean a
// caller is connected at the speed of kHookSpeeds; anything else is an error
// (exit code 16). hook could not be run at all: exit code 32.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kvix::startup {

inline constexpr const char* kFrontEndProgram = "HOOK.EXE";

// The speed for a connect code 3-21, nullopt for any other code.
std::optional<std::uint32_t> SpeedForHookExit(int code);

// hook's one argument: the third character selects its mode, "c" normal,
// "e" with no way back to DOS ("Extra säkerhet").
std::string FrontEndArgument(bool extraSafety);

// Runs hook and sets up the line from its exit code; ends the program for
// every code that means neither a caller nor a console login.
void RunFrontEnd();

}  // namespace kvix::startup
