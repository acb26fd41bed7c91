// kvix/reading/status_command.h: "status" for a user or a conference (none
// given: the current user), dispatched by the number's range.
#pragma once

#include <cstdint>

namespace kvix::reading {

void ShowStatus(std::uint16_t number);
void StatusCommand(std::uint16_t arg);

}  // namespace kvix::reading
