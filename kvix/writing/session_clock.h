// kvix/writing/session_clock.h: the time as the session keeps it: the key
// wait's clock (which tests set), or the system's before one is attached.
#pragma once

#include <cstdint>

namespace kvix::writing {

// Seconds since 1970.
std::uint32_t SessionNow();

}  // namespace kvix::writing
