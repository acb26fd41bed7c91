// kvix/parser/word_match.h: the word-wise abbreviation rule by which users,
// conferences, commands and menus are found, and the word splitter behind it.
//
// strmatch(name, pattern): the first pattern word is a prefix of the first
// name word; every further pattern word is a prefix of some later name word,
// in order (name words in between are skipped). Case never matters (the
// installation's LowerTable). An empty pattern matches every name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvix::parser {

bool StrMatch(std::string_view name, std::string_view pattern);

// Space mode: skips spaces, takes the word up to the next space; returns the
// position of that space (or the end). Comma mode: takes everything up to the
// next ",", returns the position after it with the spaces after it skipped.
std::size_t NextWord(std::string_view text, std::size_t position, std::string& word, bool commaMode);

}  // namespace kvix::parser
