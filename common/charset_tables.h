// common/charset_tables.h: the installation's character tables, "ulcase.dat"
// and "outtab.dat", shared by the board, the tosser and the setup program.
//
// "ulcase.dat", 512 bytes, no header:
//   bytes   0-255  UpperTable: entry c is the upper-case form of CP437 char c
//   bytes 256-511  LowerTable: entry c is the lower-case form of CP437 char c
// "outtab.dat", 256 bytes, no header, two blocks of 128 bytes:
//   bytes   0-127  block 0, for "ASCII" (Swedish 7-bit) receivers
//   bytes 128-255  block 1, for "ISO Latin" (ISO 8859-1) receivers
//   byte k of a block is what is sent for the internal character 128 + k.
// Invariants of the default tables written here:
//  1. A-Z/a-z and the Swedish pairs 8Fh/86h, 8Eh/84h, 99h/94h, 90h/82h,
//     9Ah/81h map onto each other; a character without case maps to itself.
//  2. Block 0 sends the ten Swedish letters as the 7-bit national variant
//     ("}" for 86h ...), block 1 as their ISO 8859-1 codes; no other
//     character of block 0 becomes one of those ten 7-bit substitutes, so a
//     7-bit terminal never shows a false Swedish letter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace common {

inline constexpr const char* kCaseFileName = "ulcase.dat";
inline constexpr const char* kOutTabFileName = "outtab.dat";
inline constexpr std::size_t kCaseFileSize = 512;
inline constexpr std::size_t kOutTabFileSize = 256;
inline constexpr std::size_t kOutTabBlockSize = 128;

// Which block of "outtab.dat" a character set reads.
enum class OutTabBlock : std::uint8_t { kSevenBit = 0, kIsoLatin = 1 };

struct CaseTables {
  std::array<std::uint8_t, 256> UpperTable{};
  std::array<std::uint8_t, 256> LowerTable{};
};

// CP437 case tables with the Swedish pairs (and the other CP437 letter pairs
// Ç/ç, Æ/æ, Ñ/ñ); everything else maps to itself.
CaseTables DefaultCaseTables();

// Both blocks of the default "outtab.dat" (256 bytes).
std::array<std::uint8_t, kOutTabFileSize> DefaultOutTab();

std::array<std::byte, kCaseFileSize> EncodeCaseTables(const CaseTables& tables);
// Bytes beyond the first 512 are ignored; fewer than 512 is not a case file.
std::optional<CaseTables> DecodeCaseTables(std::span<const std::byte> bytes);

// Reads "ulcase.dat"; nullopt when it cannot be opened or is shorter than 512 bytes.
std::optional<CaseTables> ReadCaseTables(const std::filesystem::path& path);

// Reads one block of "outtab.dat". Returns the bytes actually there (fewer
// than 128 when the file is short, so the caller keeps its old entries for
// the rest), or nullopt when the file cannot be opened.
std::optional<std::vector<std::uint8_t>> ReadOutTabBlock(const std::filesystem::path& path,
                                                         OutTabBlock block);

// Write the default files. Each is written beside its final name and renamed
// into place, so an interrupted write never leaves a half table. False when
// the directory cannot be written.
[[nodiscard]] bool WriteDefaultCaseFile(const std::filesystem::path& path);
[[nodiscard]] bool WriteDefaultOutTabFile(const std::filesystem::path& path);

}  // namespace common
