// kvix/board/session_start.h: when the logged-in user's session began
// (stored seconds), for what is shown of the running session below the
// session room, such as the logged-in time in a user's status. Set at each
// login; read only for the user who is logged in.
#pragma once

#include <cstdint>

namespace kvix::board {

std::uint32_t& SessionStartTime();

}  // namespace kvix::board
