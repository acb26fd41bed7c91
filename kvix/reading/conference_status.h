// kvix/reading/conference_status.h: "status" for a conference: when and by
// whom it was made, the echo settings (tag, origin, address, character set,
// conversions, the systems it is sent to), lifetimes, counts, level, and
// its rights list. Reads only.
#pragma once

#include <cstdint>

namespace kvix::reading {

void ShowConferenceStatus(std::uint16_t conference);

}  // namespace kvix::reading
