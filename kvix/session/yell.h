// kvix/session/yell.h: "Ropa (på Sysop)", the caller's call for the sysop.
//
// A call is allowed twice per session (again after a chat), to users with
// the right to call, within the board's calling hours (YellFrom to YellTo,
// minutes after midnight, over midnight when YellFrom is the later one);
// a user with the right to disturb may call outside them after a question.
// The call lasts 28 rounds of a dot to the caller and a rising three-tone
// signal at the console, until F1 at the console opens a chat or any other
// key (the caller's or the console's) gives up.
#pragma once

#include <cstdint>

namespace kvix::session {

// Whether a call at `minuteOfDay` falls within the hours.
bool WithinYellHours(int minuteOfDay, std::uint16_t yellFrom, std::uint16_t yellTo);

void Yell();
void YellCommand(std::uint16_t arg);

}  // namespace kvix::session
