// kvix/reading/membership.h: joining and leaving one conference, as moving
// between conferences and the session's access check need them.
//
// Membership is kept twice and both sides change together: the user's
// membership list and the user's bit in the conference's `MemberBits`.
// After every join or leave the membership cursor points at the current
// conference's place in the list (-1 when it is not there).
#pragma once

#include <cstdint>

namespace kvix::reading {

// Silent on success; `announce` shows "Du är nu medlem i ..." (the command form).
void JoinConf(std::uint16_t conference, bool announce);
void LeaveConf(std::uint16_t conference);

// Both sides of the membership go, without a message or a check: the walk of
// "Utträda" has asked and checked itself.
void RemoveMembership(std::uint16_t conference);

// True when the conference is one of the first 16 obligatory conferences
// and still exists.
bool IsObligatory(std::uint16_t conference);

void UpdateMembershipCursor();

}  // namespace kvix::reading
