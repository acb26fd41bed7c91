// kvix/reading/reexport.h: "reexportera": a text written here that was sent
// already is sent again by the next export scan: its sent attribute is
// cleared and the export marks of its receiver conferences go back to the
// start of their lists (the scan passes over texts still marked sent).
#pragma once

#include <cstdint>

namespace kvix::reading {

void Reexport(std::uint16_t text);
void ReexportCommand(std::uint16_t arg);

}  // namespace kvix::reading
