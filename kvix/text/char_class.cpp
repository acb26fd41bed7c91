// kvix/text/char_class.cpp: matching characters against a class such as
// "a-zA-Z.-9"; ranges compare the bytes unsigned, so CP437 letters above
// 7Fh sort after ASCII.
#include "kvix/text/char_class.h"

#include <algorithm>

namespace kvix::text {
namespace {

unsigned char U(char c) { return static_cast<unsigned char>(c); }

}  // namespace

bool InClass(char c, std::string_view charClass) {
  std::size_t i = 0;
  while (i < charClass.size()) {
    const bool range = i + 2 < charClass.size() && charClass[i + 1] == '-';
    if (range) {
      if (U(charClass[i]) <= U(c) && U(c) <= U(charClass[i + 2])) return true;
      i += 3;
      continue;
    }
    if (charClass[i] == c) return true;
    ++i;
  }
  return false;
}

bool AllInClass(std::string_view text, std::string_view charClass) {
  return std::all_of(text.begin(), text.end(), [&](char c) { return InClass(c, charClass); });
}

}  // namespace kvix::text
