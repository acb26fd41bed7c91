// kvix/reading/presentations.h: a user's presentation and note ("lapp") as
// other users read them: "återse presentation" and "återse lapp".
//
// Both are texts in the conference the system record names for them; the
// user record keeps their global numbers. A conference setting that names no
// valid conference (513-768, in use) is set back to 0 when first found, so
// the board stops offering it. Nothing here marks a text read.
#pragma once

#include <cstdint>

namespace kvix::reading {

void ShowPresentationCommand(std::uint16_t arg);
void ShowNoteCommand(std::uint16_t arg);

}  // namespace kvix::reading
