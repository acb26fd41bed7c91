// kvix/terminal/char_tables.cpp: character set switching and the input tables.
// The first half of the output table is never changed, and switching to the
// set already loaded touches neither table.
#include "kvix/terminal/char_tables.h"

#include <algorithm>
#include <utility>

#include "common/file_access.h"

namespace kvix::terminal {
namespace {

// Pairs a byte from the line with the CP437 code used inside the board. For kLatin1Letters,
// BuildInTable also uses `internal` as an index, so both codes lead to the same letter.
struct Substitution {
  std::uint8_t received;
  std::uint8_t internal;
};

// The Swedish national variant of ASCII, with the accented E and U.
constexpr Substitution kSevenBitLetters[] = {
    {'}', 0x86}, {'{', 0x84}, {'|', 0x94}, {']', 0x8F}, {'[', 0x8E},
    {'\\', 0x99}, {'~', 0x81}, {'`', 0x82}, {'^', 0x9A}, {'@', 0x90},
};

// The ten letters as ISO 8859-1 codes; their CP437 codes are accepted too.
constexpr Substitution kLatin1Letters[] = {
    {0xE5, 0x86}, {0xE4, 0x84}, {0xF6, 0x94}, {0xC5, 0x8F}, {0xC4, 0x8E},
    {0xD6, 0x99}, {0xFC, 0x81}, {0xDC, 0x9A}, {0xE9, 0x82}, {0xC9, 0x90},
};

}  // namespace

// inTable stays all zero here, which means every received byte is dropped until BuildInTable has
// run. Because currentCharset starts as "IBM", SetCharset(kCharsetIbm) on a fresh object returns
// early and does not fill it.
CharTables::CharTables() {
  const common::CaseTables cases = common::DefaultCaseTables();
  std::copy(cases.UpperTable.begin(), cases.UpperTable.end(), UpperTable.begin());
  std::copy(cases.LowerTable.begin(), cases.LowerTable.end(), LowerTable.begin());
  for (unsigned c = 0; c < 256; ++c) outTable[c] = static_cast<std::uint8_t>(c);
}

// Built on the first call and shared by reference from then on, so case tables installed into it
// take effect at once in ToUpper, ToLower and the comparisons.
CharTables& ProcessCharTables() {
  static CharTables tables;
  return tables;
}

void InstallCaseTables(CharTables& tables, const common::CaseTables& cases) {
  std::copy(cases.UpperTable.begin(), cases.UpperTable.end(), tables.UpperTable.begin());
  std::copy(cases.LowerTable.begin(), cases.LowerTable.end(), tables.LowerTable.begin());
}

void SetCharset(CharTables& tables, std::uint8_t set) {
  if (set == tables.currentCharset) return;
  tables.currentCharset = set;
  if (set == kCharsetIbm || set == kCharsetUtf8) {
    // The identity has to be written back, since the set loaded before may have filled this half
    // from the file.
    for (unsigned c = 128; c < 256; ++c) tables.outTable[c] = static_cast<std::uint8_t>(c);
  } else {
    common::File file = common::Open(tables.outTabPath, common::OpenMode::kReadOnly);
    // Moves to block 1: for "ISO Latin" outTable[0x84] comes from file byte 132, for the other
    // file-based sets from byte 4.
    if (set == kCharsetIsoLatin) common::Lseek(file, 128, common::SeekOrigin::kStart);
    // The span bounds the read to entries 128..255, so even a longer file cannot reach the fixed
    // lower half or run past the table.
    std::span<std::uint8_t> upperHalf(tables.outTable.data() + 128, 128);
    (void)common::Read(file, std::as_writable_bytes(upperHalf));  // short: the rest stays
    common::Close(std::move(file));
  }
  // Only "ASCII" takes the national codes: there a received '{' becomes 84h, while in "ISO Latin"
  // it stays a brace.
  BuildInTable(tables.inTable, set, set == kCharsetAscii);
}

void SetCharset(std::uint8_t set) { SetCharset(ProcessCharTables(), set); }

void BuildInTable(std::span<std::uint8_t, 256> table, std::uint8_t set, bool sevenBit) {
  // Clearing first removes what the previous set accepted; whatever is not filled in below remains
  // 0 and is dropped.
  std::fill(table.begin(), table.end(), std::uint8_t{0});
  table['\r'] = '\r';
  for (unsigned c = 32; c <= 126; ++c) table[c] = static_cast<std::uint8_t>(c);
  if (set == kCharsetIbm) {
    // 8Dh and FFh are the two CP437 codes an "IBM" caller cannot send.
    for (unsigned c = 128; c <= 254; ++c) table[c] = static_cast<std::uint8_t>(c);
    table[0x8D] = 0;
    return;
  }
  if (set == kCharsetUtf8) return;  // bytes from 80h up are decoded before the table
  if (sevenBit) {
    // Must follow the 32..126 loop, whose identity entries it overwrites: table['{'] goes from 7Bh
    // to 84h.
    for (const Substitution& s : kSevenBitLetters) table[s.received] = s.internal;
  }
  // Runs with or without sevenBit. E4h and 84h both give 84h, and no received code in the list
  // equals an internal one, so the two writes never collide.
  for (const Substitution& s : kLatin1Letters) {
    table[s.received] = s.internal;
    table[s.internal] = s.internal;
  }
}

void SwedishFrom7Bit(std::string& text) {
  // A local table leaves the process's inTable, and with it the caller's current set, untouched.
  CharTable table{};
  BuildInTable(table, kCharsetAscii, true);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint8_t internal = table[static_cast<std::uint8_t>(text[i])];
    // Zero marks a byte that is not accepted, so "ab\tcd" is cut to "ab"; a CR is accepted and
    // stays.
    if (internal == 0) {
      text.resize(i);
      return;
    }
    text[i] = static_cast<char>(internal);
  }
}

std::uint8_t ToUpper(std::uint8_t c) { return ProcessCharTables().UpperTable[c]; }
std::uint8_t ToLower(std::uint8_t c) { return ProcessCharTables().LowerTable[c]; }

std::string LowerCase(std::string_view text) {
  std::string out(text);
  // The cast to unsigned comes before the table lookup, because a plain char may be signed and 84h
  // would then be a negative index.
  for (char& c : out) c = static_cast<char>(ToLower(static_cast<std::uint8_t>(c)));
  return out;
}

// The first differing folded byte decides; if the shared length is equal, the shorter text sorts
// first, so "ab" against "abc" gives -1.
int CompareIgnoreCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t x = ToLower(static_cast<std::uint8_t>(a[i]));
    const std::uint8_t y = ToLower(static_cast<std::uint8_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareIgnoreCase(a, b) == 0;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  // An empty prefix matches every text.
  return text.size() >= prefix.size() && CompareIgnoreCase(text.substr(0, prefix.size()), prefix) == 0;
}

}  // namespace kvix::terminal
