// kvix/reading/user_status.h: "status" for a user: name, address (unless
// protected from the viewer), dates, level, counts, presentation and note,
// and the conferences the user is a member of. Another user's record is
// read from the store for the listing and left unchanged.
#pragma once

#include <cstdint>

namespace kvix::reading {

void ShowUserStatus(std::uint16_t user);

}  // namespace kvix::reading
