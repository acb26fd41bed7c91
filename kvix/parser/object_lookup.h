// kvix/parser/object_lookup.h: finding a user, a mailbox or a conference by
// number or by an abbreviated name (`getObj`), and the check of a name for a
// new user or conference (`CheckNewName`).
//
// Names come from the board's name table; an empty name or one that starts
// with "(" (deleted) never matches. Numbers above TopUser and below 513 are
// never valid.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using platform::cp437_literals::operator""_cp437;

// Object kinds, combinable.
inline constexpr unsigned kObjUser = 0x01;
inline constexpr unsigned kObjMailbox = 0x02;
inline constexpr unsigned kObjConference = 0x04;
inline constexpr unsigned kObjUserFlag = 0x08;
inline constexpr unsigned kObjHelpGroup = 0x20;

// Modes.
inline constexpr int kLookupSilent = 0;
inline constexpr int kLookupInteractive = 3;

// Results below 0.
inline constexpr int kObjNone = -1;
inline constexpr int kObjGaveUp = -2;
inline constexpr int kObjAmbiguous = -3;
inline constexpr int kObjBadNumber = -4;
inline constexpr int kObjNameTooLong = -5;

// Silent mode reports nothing; interactive mode shows every failure and
// resolves a tie by asking.
int GetObj(std::string_view name, unsigned kinds, int mode);

// 0 acceptable; -1 malformed; -2 not unique (against every name but
// `ignoreNumber`'s, and against "brevlådan" and "sysop").
int CheckNewName(std::string_view name, std::uint16_t ignoreNumber);

// The character class of user and conference names and real names.
inline constexpr std::string_view kNameClass =
    " A-Za-z0-9ÅÄÖåäöÉéÜü/()+&<>_':;!=.-"_cp437;

}  // namespace kvix::parser
