// kvix/reading/conference_debug.h: "debug": the current conference's text
// list, one line per entry with the global number and the index, for the
// operator looking for a damaged list; then the session's counts, reading
// position, marks, unsaved changes and the machine's free memory, as the
// operator's debug window shows them.
#pragma once

#include <cstdint>

namespace kvix::reading {

void DebugConf();
void DebugConfCommand(std::uint16_t arg);

}  // namespace kvix::reading
