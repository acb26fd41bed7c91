// kvix/reading/rights_status.h: the four-character rights column of the
// conference lists and the rights list: "SKAP" for the creator, "MAD " for
// an administrator, else "----" with "ml" (read), "s" (write) and "k"
// (comment) in their places.
#pragma once

#include <cstdint>
#include <string>

namespace kvix::reading {

std::string RightsStatus(std::uint8_t rights);

}  // namespace kvix::reading
