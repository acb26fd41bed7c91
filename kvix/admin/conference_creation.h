// kvix/admin/conference_creation.h: "Skapa möte", a new conference at the
// lowest free number from 513 on.
//
// Invariants after a conference was created: `ConfCount` counts it, `TopConf`
// is at least its number, the system record (without the GIT) is on disk with
// the tosser's rebuild flag set, so that an area the tosser numbered as
// pass-through above the old `TopConf` is never taken for the new one.
#pragma once

#include <cstdint>
#include <optional>

namespace kvix::admin {

// The lowest number 513-768 whose name is free and whose record is erased.
std::optional<std::uint16_t> FreeConferenceNumber();

void CreateConfCommand(std::uint16_t arg);

}  // namespace kvix::admin
