// kvix/reading/conference_navigation.h: moving between conferences and the
// unread counts behind every move.
//
// Counts are computed lazily, one conference at a time, the first time a
// listing, a move or the prompt needs them; a conference deleted while the
// user was a member leaves the membership list at that moment, with a note.
// The user is always in one conference (or none, 0, before the first move of
// a session); a move the user may not make leaves him where he was, or, from
// no conference, takes him to his own mailbox.
#pragma once

#include <cstdint>

namespace kvix::reading {

// The user's rights byte for a conference computed from its record (31 for
// the creator, the rights list, else DefaultRights from MinLevel on).
void ComputeCounts(std::uint16_t conference);

void GoToConf(std::uint16_t conference, bool quiet);
void WhereAmI();
// The next member conference after the membership cursor with unread texts
// (the mailbox takes part), or 0.
std::uint16_t NextUnreadConf();
void NextConf(bool fallback);

// The command handlers ("Gå (till möte)", "(Gå till) nästa möte", "Var (är jag)").
void GoToConfCommand(std::uint16_t arg);
void NextConfCommand(std::uint16_t arg);
void WhereAmICommand(std::uint16_t arg);

// The type names of `ConfType` 0-3.
const char* ConfTypeName(std::uint8_t type);

}  // namespace kvix::reading
