// kvix/writing/presentation_editing.h: "Ändra presentation", "Radera
// presentation", "Ändra lapp" and "Radera lapp": the session user's one
// presentation and one note, texts in the conferences the system record names
// for them, whose global numbers the user record keeps.
//
// Invariants: a new presentation (note) replaces the old one only once it is
// saved, and the old one is then deleted through the text store; a text
// thrown away or without subject leaves the old one and the user record as
// they were; a conference setting that names no usable conference is set to 0.
#pragma once

#include <cstdint>

namespace kvix::writing {

// Deletes text `global` as its author may; false when there is no such live
// text or it was not deleted.
bool DeleteOwnText(std::uint32_t global);

void ChangePresentationCommand(std::uint16_t arg);
void DeletePresentationCommand(std::uint16_t arg);
void ChangeNoteCommand(std::uint16_t arg);
void DeleteNoteCommand(std::uint16_t arg);

}  // namespace kvix::writing
