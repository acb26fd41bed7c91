// kvix/text/text_case.cpp: case folding and case-insensitive comparison
// through the installed case tables, byte by byte on the lower-case
// forms, so the order is the code order of those forms.
#include "kvix/text/text_case.h"

#include "kvix/terminal/char_tables.h"

namespace kvix::text {
namespace {

kvix::terminal::CharTables& Tables() { return kvix::terminal::ProcessCharTables(); }

unsigned char At(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

}  // namespace

void InstallCaseTables(const common::CaseTables& tables) {
  kvix::terminal::InstallCaseTables(Tables(), tables);
}

unsigned char ToLowerChar(unsigned char c) { return Tables().LowerTable[c]; }
unsigned char ToUpperChar(unsigned char c) { return Tables().UpperTable[c]; }

int StrNICmp(std::string_view a, std::string_view b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const int la = ToLowerChar(At(a, i));
    const int lb = ToLowerChar(At(b, i));
    if (la != lb || i >= a.size()) return la - lb;
  }
  return 0;
}

int StrICmp(std::string_view a, std::string_view b) {
  return StrNICmp(a, b, a.size() + 1);
}

void LowerString(std::string& text, std::size_t n) {
  for (std::size_t i = 0; i < text.size() && i < n; ++i)
    text[i] = static_cast<char>(ToLowerChar(static_cast<unsigned char>(text[i])));
}

}  // namespace kvix::text
