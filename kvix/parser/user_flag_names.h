// kvix/parser/user_flag_names.h: the names by which users see and name their
// flags ("(Jag är) expert (på KOMsystem)", typed as "expert").
//
// Flags are listed, numbered and looked up in alphabetical order of their
// long names; a flag's position in that order is how the flag commands and
// the argument reader refer to it, its bit is where `UserFlags` keeps it.
#pragma once

#include <array>
#include <cstddef>

#include "common/user_record.h"

namespace kvix::parser {

struct UserFlagName {
  const char* longName;
  const char* shortName;
};

// Indexed by bit number.
extern const std::array<UserFlagName, common::kUserFlagCount> kUserFlagNames;
// Bit numbers in listing order.
extern const std::array<unsigned, common::kUserFlagCount> kUserFlagOrder;

inline const UserFlagName& FlagAtPosition(std::size_t position) {
  return kUserFlagNames[kUserFlagOrder[position]];
}

}  // namespace kvix::parser
