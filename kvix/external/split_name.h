// kvix/external/split_name.h: a user's name cut into a first name and the
// rest, as programs for callers want it ("Anna Maria Vuvu (Stockholm)" ->
// "Anna" and "Maria Vuvu").
//
// What holds: the name is first cut at its first "/" or "(" and the blanks
// before that cut go; the first name is the text up to the first blank, the
// rest everything after that blank (empty for a one-word name).
#pragma once

#include <string>
#include <string_view>

namespace kvix::external {

struct SplitNameResult {
  std::string first, rest;
};
SplitNameResult SplitName(std::string_view name);

}  // namespace kvix::external
