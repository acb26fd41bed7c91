// kvix/reading/conference_debug.h: "debug": the current conference's text
// list, one line per entry with the global number and the index, for the
// operator looking for a damaged list.
#pragma once

#include <cstdint>

namespace kvix::reading {

void DebugConf();
void DebugConfCommand(std::uint16_t arg);

}  // namespace kvix::reading
