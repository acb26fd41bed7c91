// kvix/parser/word_match.cpp: the word-wise abbreviation match, with case
// folded through the installation's lower-case table.
#include "kvix/parser/word_match.h"

#include <algorithm>

#include "kvix/terminal/char_tables.h"

namespace kvix::parser {
namespace {

bool IsPrefixIgnoringCase(std::string_view word, std::string_view prefix) {
  if (prefix.size() > word.size()) return false;
  const auto& lower = terminal::ProcessCharTables().LowerTable;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower[static_cast<std::uint8_t>(word[i])] != lower[static_cast<std::uint8_t>(prefix[i])]) return false;
  return true;
}

}  // namespace

std::size_t NextWord(std::string_view text, std::size_t position, std::string& word, bool commaMode) {
  word.clear();
  if (position >= text.size()) return text.size();
  if (commaMode) {
    const std::size_t comma = text.find(',', position);
    if (comma == std::string_view::npos) {
      word = text.substr(position);
      return text.size();
    }
    word = text.substr(position, comma - position);
    std::size_t next = comma + 1;
    while (next < text.size() && text[next] == ' ') ++next;
    return next;
  }
  while (position < text.size() && text[position] == ' ') ++position;
  const std::size_t end = std::min(text.find(' ', position), text.size());
  word = text.substr(position, end - position);
  return end;
}

bool StrMatch(std::string_view name, std::string_view pattern) {
  std::string nameWord, patternWord;
  std::size_t namePos = NextWord(name, 0, nameWord, false);
  std::size_t patternPos = NextWord(pattern, 0, patternWord, false);
  if (!IsPrefixIgnoringCase(nameWord, patternWord)) return false;
  while (true) {
    patternPos = NextWord(pattern, patternPos, patternWord, false);
    if (patternWord.empty()) return true;
    do {
      namePos = NextWord(name, namePos, nameWord, false);
      if (nameWord.empty()) return false;
    } while (!IsPrefixIgnoringCase(nameWord, patternWord));
  }
}

}  // namespace kvix::parser
