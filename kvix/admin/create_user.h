// kvix/admin/create_user.h: bringing a new user into being.
//
// Modes: kCreateByCommand ("Skapa användare"), kCreateSelf (self-registration
// and the very first user of an empty store; the name is in argBuffer,
// possibly empty) and kCreateFromCommandLine (a -u name, taken as it is).
// In the two registration modes the new user becomes the session's current
// user.
// Order of writes (a registration given up before them leaves no trace):
// the mailbox conference, the name, the user record and lists, then the
// system record's UserCount and TopUser.
#pragma once

#include <cstdint>
#include <optional>

namespace kvix::admin {

inline constexpr int kCreateByCommand = 0;
inline constexpr int kCreateSelf = 1;
inline constexpr int kCreateFromCommandLine = 2;

// The new user number, or nullopt when nobody was created.
std::optional<std::uint16_t> CreateUser(int mode);

}  // namespace kvix::admin
