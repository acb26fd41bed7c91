// kvix/terminal/char_tables.h: the board's four character tables and the
// character set whose output half is loaded.
//
// Inside the board every text is CP437. `outTable` turns an internal
// character into the byte sent to the caller, `inTable` a received byte into
// an internal character (0 = drop it), and `UpperTable`/`LowerTable` (from
// "ulcase.dat") serve all case-insensitive work.
// Invariants:
//  1. outTable[0..127] is the identity, always; SetCharset replaces 128..255.
//  2. currentCharset names the set whose upper half is in outTable; SetCharset
//     with that set touches nothing (the composition flow relies on its own
//     inTable surviving such a call).
//  3. inTable[c] == 0 exactly for the bytes the set does not accept.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/charset_tables.h"

namespace kvix::terminal {

using CharTable = std::array<std::uint8_t, 256>;

// Character set numbers (the user's `Charset`, the conference's `ConfCharset`).
inline constexpr std::uint8_t kCharsetAscii = 0;
inline constexpr std::uint8_t kCharsetIbm = 1;
inline constexpr std::uint8_t kCharsetIsoLatin = 2;
inline constexpr std::uint8_t kCharsetCount = 5;
inline constexpr std::array<const char*, kCharsetCount> kCharsetNames = {
    "ASCII", "IBM", "ISO Latin", "Macintosh", "IBM CP850"};
// A user's set 3 is "UTF-8" (utf8_charset.h), not the conferences'
// "Macintosh": no user reads in that set, and no conference is kept in UTF-8.
inline constexpr std::uint8_t kCharsetUtf8 = 3;
inline constexpr std::uint8_t kUserCharsetCount = 4;
inline constexpr std::array<const char*, kUserCharsetCount> kUserCharsetNames = {"ASCII", "IBM", "ISO Latin",
                                                                                 "UTF-8"};

struct CharTables {
  CharTables();  // identity outTable, zero inTable, default case tables, set 1

  CharTable UpperTable{};
  CharTable LowerTable{};
  CharTable inTable{};
  CharTable outTable{};
  std::uint8_t currentCharset = kCharsetIbm;
  // Where SetCharset reads the output halves; relative to the system directory.
  std::filesystem::path outTabPath = common::kOutTabFileName;
};

// The process's tables: what the output operations, the key translation and
// every case-insensitive comparison use.
CharTables& ProcessCharTables();

// Installs the tables read from "ulcase.dat" at start-up.
void InstallCaseTables(CharTables& tables, const common::CaseTables& cases);

// Makes outTable and inTable those of `set`. "UTF-8" keeps the internal
// characters in outTable (the output turns them into UTF-8) and accepts only
// the 7-bit bytes in inTable (the key input decodes the rest). Other sets
// than "IBM" read their half from outTabPath (block 1 for "ISO Latin", block
// 0 otherwise); a
// missing file is a fatal report (common::Open). A short file leaves the
// entries it does not reach as they were.
void SetCharset(CharTables& tables, std::uint8_t set);
void SetCharset(std::uint8_t set);  // the process's tables

// Fills an input table for `set`; with sevenBit the Swedish national 7-bit
// codes ("{" for "ä" ...) are taken as the letters (never for "IBM").
void BuildInTable(std::span<std::uint8_t, 256> table, std::uint8_t set, bool sevenBit);

// Converts in place from 7-bit Swedish "ASCII" to CP437; the text ends at the
// first byte that set does not accept (a TAB, a control character).
void SwedishFrom7Bit(std::string& text);

// Case through the process's tables.
std::uint8_t ToUpper(std::uint8_t c);
std::uint8_t ToLower(std::uint8_t c);
std::string LowerCase(std::string_view text);
// Compare the LowerTable forms: -1, 0, 1 like strcmp, over unsigned bytes.
int CompareIgnoreCase(std::string_view a, std::string_view b);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);

}  // namespace kvix::terminal
