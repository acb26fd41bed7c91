// toss/find_user.h: which local user a received netmail is for, by the
// recipient name.
//
// The recipient (lower-cased, trailing blanks removed) is looked for in
// three passes, the first that decides wins:
//  1. the users 1..TopUser: a name equal to it, else the one name that
//     begins with it;
//  2. the aliases of "ALIAS.CFG": a name equal to it;
//  3. the users again with their stored names folded (å and ä as a, ö as o,
//     é as e, ü as u), equal or the one name beginning with it.
// A prefix that begins two or more names decides nothing (mail for "eva"
// must not go to whichever Eva comes first), nor does an empty recipient.
// Names that are empty or begin with "(" (deleted users) are never matched.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "toss/toss_context.h"

namespace toss {

// The user number, or nullopt for no (unique) match.
std::optional<std::uint16_t> FindUser(std::string_view recipient,
                                      std::span<const std::string> lowerNames,
                                      std::span<const Alias> aliases,
                                      const std::array<std::uint8_t, 256>& lowerTable);

}  // namespace toss
